// --chart as main runs it in the production folder; ChartEndToEndTest runs the program.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "demo/tools/ProductionChart.h"
#include "demo/player/RunOptions.h"
#include "support/RunProgram.h"
#include "support/TempDirectory.h"

namespace {

TEST(Chart, AScriptErrorIsReportedAndNothingWritten)
{
    TempDirectory folder;
    // The script opens an effect block that never closes, so reading it fails; the run must end
    // with exit code 1 and a "Script error: " message in err.
    writeFileText(folder / "script.txt", "effect ( \"no_such_effect\" ) {\n");
    RunOptions options;
    options.chartFile = (folder / "broken.png").string();
    const ProgramResult result = runInProcess(folder.path(), [&] { return chartProduction(options); });
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("Script error: "), std::string::npos) << result.err;
    // No chart file may be left behind for a script that could not be read, so broken.png must not
    // appear in the folder.
    EXPECT_FALSE(std::filesystem::exists(folder / "broken.png"));
}

} // namespace
