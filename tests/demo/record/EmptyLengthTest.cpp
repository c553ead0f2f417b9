// A production whose length is zero or below plays no frames, live and in a recording alike.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "demo/player/DemoSystem.h"
#include "demo/record/CaptureFiles.h"
#include "support/LoadedProduction.h"
#include "support/TempDirectory.h"

namespace fs = std::filesystem;

namespace {

// The parameter is the length written into the production's settings.
class EmptyLength : public testing::TestWithParam<int> {};

// Replaces the first occurrence of before; if it is absent, find gives npos and replace throws
// std::out_of_range. With -5, "length = 300" becomes "length = -5".
std::string withLength(std::string script, const std::string& before, int length)
{
    return script.replace(script.find(before), before.size(), "length = " + std::to_string(length));
}

TEST_P(EmptyLength, PlaysNoFrameLive)
{
    LoadedProduction production("tiny");
    const fs::path script = production.folder / "production/script.txt";
    // The script is rewritten before init is called, replacing the tiny production's 300.
    writeFileText(script, withLength(readFileText(script), "length = 300", GetParam()));
    ASSERT_TRUE(production.demo->init());

    production.demo->run();

    EXPECT_EQ(production.demo->framesDrawn(), 0u);
}

TEST_P(EmptyLength, RecordsNoFrame)
{
    const TempDirectory root;
    writeProduction(root / "production", "tune.mod", std::nullopt, GetParam(), 0);

    const ProgramResult result = captureInProcess(root / "production", root / "out", 30);

    EXPECT_EQ(result.exitCode, 0) << result.err;
    // An empty recording still leaves its files: an empty frame list and a WAV header with no
    // samples.
    EXPECT_EQ(readBytes(root / "out/frames.txt").size(), 0u);
    EXPECT_EQ(readStereoWav(root / "out/audio.wav").samples.size(), 0u);
    EXPECT_FALSE(fs::exists(root / "out" / frameName(0)));
}

// A video cannot hold no frames: none is written, and nothing is left half-written beside it.
TEST_P(EmptyLength, WritesNoVideoFile)
{
    const TempDirectory root;
    writeProduction(root / "production", "tune.mod", std::nullopt, GetParam(), 0);

    const ProgramResult result = captureInProcess(root / "production", root / "out.mkv", 30);

    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.err.find("out.mkv is not written, since a video needs a frame"), std::string::npos) << result.err;
    // Exactly one entry in the root, the production folder: neither out.mkv nor any leftover file
    // exists.
    EXPECT_EQ(std::distance(fs::directory_iterator(root.path()), fs::directory_iterator()), 1);
}

// The lowest int is spelled -2147483647 - 1 because 2147483648 alone is not an int.
INSTANTIATE_TEST_SUITE_P(Lengths, EmptyLength, testing::Values(0, -5, -2147483647 - 1));

} // namespace
