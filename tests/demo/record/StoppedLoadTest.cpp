// A signal that comes while a capture loads is not forgotten: the capture stops with a complete,
// empty output and exit 1. Each case runs in a child process, since the stop stays set there.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "demo/player/RunOptions.h"
#include "demo/record/CaptureFiles.h"
#include "demo/record/Recording.h"
#include "platform/StopSignals.h"
#include "support/ProductionFiles.h"
#include "support/RunProgram.h"
#include "support/TempDirectory.h"

namespace fs = std::filesystem;

namespace {

struct StopCase {
    const char* label;
    bool withTexture; // the load checks for a stop before each texture, never before the tune
    const char* says;
};

void PrintTo(const StopCase& item, std::ostream* out)
{
    *out << item.label;
}

[[noreturn]] void captureAfterInterrupt(const fs::path& production, const fs::path& out)
{
    const ProgramResult result = runInProcess(production, [&] {
        RunOptions options;
        options.recordingTarget = out.string();
        options.recordingFps = 30;
        const platform::StopSignals stop;
        std::raise(SIGINT);
        return recordProduction(options);
    });
    std::fputs(result.err.c_str(), stderr);
    std::_Exit(result.exitCode);
}

class StoppedLoad : public testing::TestWithParam<StopCase> {};

// The child of EXPECT_EXIT runs the test again from its start; it works in the parent's folder.
constexpr const char* FolderVariable = "DEMOPLAYER_TEST_STOPPED_LOAD_FOLDER";

TEST_P(StoppedLoad, EndsWithOneAndACompleteEmptyFolder)
{
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    const TempDirectory own;
    const char* inherited = std::getenv(FolderVariable);
    const fs::path root = inherited != nullptr ? fs::path(inherited) : own.path();
    const fs::path production = root / "production";
    const fs::path out = root / "out";
    if (inherited == nullptr) {
        writeProduction(production, "tune.mod", std::nullopt, 5000, 0);
        if (!GetParam().withTexture) {
            writeFileText(production / "script.txt",
                          "settings { title = \"capture\" music = \"data/music/tune.mod\" length = 5000 start = 0 }\n");
        }
        ::setenv(FolderVariable, root.c_str(), 1);
    }

    EXPECT_EXIT(captureAfterInterrupt(production, out), testing::ExitedWithCode(1), GetParam().says);
    ::unsetenv(FolderVariable);

    EXPECT_EQ(readBytes(out / "frames.txt").size(), 0u);
    EXPECT_EQ(readStereoWav(out / "audio.wav").samples.size(), 0u);
    EXPECT_FALSE(fs::exists(out / frameName(0)));
}

INSTANTIATE_TEST_SUITE_P(
    Signals, StoppedLoad,
    testing::Values(StopCase{"before_a_texture", true, "stopped by signal 2 while loading; .*out holds no frames"},
                    StopCase{"before_the_first_frame", false, "stopped by signal 2; .*out holds the first 0 of [0-9]+ frames"}),
    [](const testing::TestParamInfo<StopCase>& info) { return std::string(info.param.label); });

} // namespace
