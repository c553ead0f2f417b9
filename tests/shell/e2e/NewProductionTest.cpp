#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/PngReader.h"
#include "support/RunProgram.h"
#include "support/TempDirectory.h"

namespace {

// The pixels of a frame that are not near black.
int litPixels(const RgbImage& image)
{
    int lit = 0;
    for (std::size_t at = 0; at + 2 < image.pixels.size(); at += 3) {
        lit += image.pixels[at] + image.pixels[at + 1] + image.pixels[at + 2] > 60;
    }
    return lit;
}

// What --new writes passes --check (run in the folder) and records a picture that is not black.
TEST(NewProductionEndToEnd, WritesAProductionThatChecksAndPlays)
{
    TempDirectory folder;
    const std::filesystem::path production = folder / "first";
    const ProgramResult made = runProgram(headlessDemoplayer({"--new", production.string()}));
    ASSERT_EQ(made.exitCode, 0) << made.err;

    ProgramRun check = headlessDemoplayer({"--check"});
    check.workingDirectory = production;
    const ProgramResult checked = runProgram(check);
    EXPECT_EQ(checked.exitCode, 0) << checked.out << checked.err;

    ProgramRun capture = headlessDemoplayer({"--capture", (folder / "frames").string(), "--fps", "1"});
    capture.workingDirectory = production;
    const ProgramResult captured = runProgram(capture);
    ASSERT_EQ(captured.exitCode, 0) << captured.err;
    // At 4 s the picture has faded in and the fade to black has not begun.
    const RgbImage frame = readPngFile(folder / "frames" / "frame_000004.png");
    EXPECT_GT(litPixels(frame), frame.width * frame.height / 4);
}

// A folder with something in it is left as it was; an empty one is used.
TEST(NewProductionEndToEnd, RefusesAFolderThatIsNotEmpty)
{
    TempDirectory folder;
    writeFileText(folder / "script.txt", "mine\n");
    const ProgramResult refused = runProgram(headlessDemoplayer({"--new", folder.path().string()}));
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("is not empty"), std::string::npos) << refused.err;
    EXPECT_EQ(readFileText(folder / "script.txt"), "mine\n");
    EXPECT_FALSE(std::filesystem::exists(folder / "data"));

    std::filesystem::create_directory(folder / "empty");
    EXPECT_EQ(runProgram(headlessDemoplayer({"--new", (folder / "empty").string()})).exitCode, 0);
    EXPECT_TRUE(std::filesystem::exists(folder / "empty" / "script.txt"));
}

} // namespace
