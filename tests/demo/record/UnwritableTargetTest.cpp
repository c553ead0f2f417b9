// `demoplayer --capture` into a target it cannot write, called in-process.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "demo/record/CaptureFiles.h"
#include "support/TempDirectory.h"

namespace fs = std::filesystem;

namespace {

// A folder, or a video file, inside what is a plain file.
class UnwritableTarget : public testing::TestWithParam<const char*> {};

TEST_P(UnwritableTarget, ExitsWithOneNamingIt)
{
    const TempDirectory root;
    writeProduction(root / "production", "tune.mod", std::nullopt, 100, 0);
    writeFileText(root / "plain-file", "not a folder\n");
    const fs::path out = root / "plain-file" / GetParam();

    const ProgramResult result = captureInProcess(root / "production", out, 10);
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_NE(result.err.find(out.string()), std::string::npos) << result.err;
}

INSTANTIATE_TEST_SUITE_P(Targets, UnwritableTarget, testing::Values("frames", "video.mp4", "nested/video.webm"));

} // namespace
