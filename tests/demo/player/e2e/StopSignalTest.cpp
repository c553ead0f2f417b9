// SIGINT and SIGTERM end a live run the way Escape does: at once, with the log finished and exit 0.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "support/ProductionFiles.h"
#include "support/RunProgram.h"
#include "support/TempDirectory.h"

namespace fs = std::filesystem;

namespace {

struct StopCase {
    const char* label;
    int signal;
};

void PrintTo(const StopCase& item, std::ostream* out)
{
    *out << item.label;
}

class LiveRunStop : public ::testing::TestWithParam<StopCase> {};

TEST_P(LiveRunStop, EndsLikeEscape)
{
    TempDirectory folder;
    const fs::path production = folder / "tiny";
    makeProduction("tiny", production);
    // Ten minutes long, so that only the signal can end it within the test's time. The tune is
    // damaged on purpose: its message is the last thing the load prints before the demo plays.
    std::string script = readFileText(production / "script.txt");
    script.replace(script.find("length = 300"), 12, "length = 600000");
    writeFileText(production / "script.txt", script);
    writeFileText(production / "data/music/tune.mod", "not a tune");

    ProgramRun run = headlessDemoplayer({"--no-dialog", "--windowed", "--no-sound", "--log", production.string()});
    run.signalWhenErrShows = "demoplayer: cannot play";
    run.signal = GetParam().signal;
    const ProgramResult result = runProgram(run);

    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    const std::string log = readFileText(production / "log.txt");
    EXPECT_NE(log.find("Playing demo main loop...\n"), std::string::npos) << log;
    EXPECT_TRUE(log.ends_with("Demo finished.")) << log;
}

INSTANTIATE_TEST_SUITE_P(Signals, LiveRunStop,
                         ::testing::Values(StopCase{"interrupt", SIGINT}, StopCase{"terminate", SIGTERM}),
                         [](const ::testing::TestParamInfo<StopCase>& info) { return std::string(info.param.label); });

} // namespace
