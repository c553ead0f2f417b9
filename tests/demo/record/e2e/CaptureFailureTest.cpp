// Captures that cannot be completed: the message names the file and the reason, and nothing of
// the capture stays behind (no temporary file, no frame, no folder it made).

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "demo/record/CaptureFiles.h"
#include "support/TempDirectory.h"

namespace fs = std::filesystem;

namespace {

constexpr int Fps = 30;
// Larger than every frame of the production, smaller than its audio.wav (17 frames at 32 kHz:
// 72 kB).
constexpr int FolderLimitBytes = 60 * 1024;
// Smaller than a contact sheet, which is written before the video is complete.
constexpr int SheetLimitBytes = 4 * 1024;

struct FailureCase {
    const char* label;
    const char* target;          // under the test folder
    int fileLimitBytes;          // every file the capture writes is held under it; 0: no limit
    std::function<void(const fs::path& root)> prepare;
    std::vector<std::string> told; // texts the message holds; "ROOT" stands for the test folder
    const char* gone;            // under the test folder: what must not exist afterwards
};

void PrintTo(const FailureCase& item, std::ostream* out)
{
    *out << item.label;
}

std::string withRoot(std::string text, const fs::path& root)
{
    const std::size_t at = text.find("ROOT");
    return at == std::string::npos ? text : text.replace(at, 4, root.string());
}

// The capture, under the file size limit that stands for a full disk when the case gives one (a
// write past it fails with EFBIG; the signal it would also raise is ignored).
ProgramResult failingCapture(const FailureCase& item, const fs::path& root)
{
    ProgramRun run = captureRun(root / "production", root / item.target, Fps);
    if (item.fileLimitBytes > 0) {
        // The shell counts the limit in blocks of 512 bytes.
        std::vector<std::string> arguments = {"-c",
                                              "trap '' XFSZ; ulimit -f " + std::to_string(item.fileLimitBytes / 512) +
                                                  " && exec \"$0\" \"$@\"",
                                              run.program.string()};
        arguments.insert(arguments.end(), run.arguments.begin(), run.arguments.end());
        run.program = "/bin/sh";
        run.arguments = arguments;
    }
    return runProgram(run);
}

class CaptureFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(CaptureFailure, NamesTheFileAndTheReasonAndLeavesNothing)
{
    const FailureCase& item = GetParam();
    const TempDirectory root;
    writeProduction(root / "production", "tune.mod", std::nullopt, 500, 0);
    if (item.prepare) {
        item.prepare(root.path());
    }
    const ProgramResult result = failingCapture(item, root.path());
    EXPECT_EQ(result.exitCode, 1) << result.err;
    for (const std::string& text : item.told) {
        EXPECT_NE(result.err.find(withRoot(text, root.path())), std::string::npos) << text << " in " << result.err;
    }
    EXPECT_FALSE(fs::exists(root / item.gone)) << item.gone;
    for (const auto& entry : fs::recursive_directory_iterator(root.path())) {
        EXPECT_EQ(entry.path().filename().string().find(".partial"), std::string::npos) << entry.path();
        EXPECT_EQ(entry.path().filename().string().find("contact_sheet"), std::string::npos) << entry.path();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CaptureFailure,
    testing::Values(
        FailureCase{"folder_whose_sound_does_not_fit", "made/frames", FolderLimitBytes, nullptr,
                    {"cannot write ROOT/made/frames/audio.wav: File too large"}, "made"},
        FailureCase{"mkv_whose_sheet_does_not_fit", "made/video.mkv", SheetLimitBytes, nullptr,
                    {"cannot write ROOT/made/video_mkv_contact_sheet.png: File too large"}, "made"},
        // /dev/full refuses writes as a full disk does; the frames before it go as well.
        FailureCase{"frame_on_a_full_disk", "frames", 0,
                    [](const fs::path& root) {
                        fs::create_directories(root / "frames");
                        fs::create_symlink("/dev/full", root / "frames" / frameName(3));
                    },
                    {"cannot write ROOT/frames/" + frameName(3) + ": No space left on device"},
                    "frames/frame_000000.png"},
        FailureCase{"script_that_does_not_load", "made/frames", 0,
                    [](const fs::path& root) {
                        writeFileText(root / "production/script.txt", "settings { length = 500 bogus = 1 }\n");
                    },
                    {"bogus"}, "made"}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.label); });

// Past the length there is nothing to capture: said before anything is loaded or made.
class StartPastTheEnd : public testing::TestWithParam<const char*> {};

TEST_P(StartPastTheEnd, IsAUsageErrorNamingTheValueAndTheLength)
{
    const TempDirectory root;
    writeProduction(root / "production", "tune.mod", std::nullopt, 500, 0);
    const fs::path out = root / "made" / GetParam();
    ProgramRun run = captureRun(root / "production", out, Fps);
    run.arguments.insert(run.arguments.begin(), {"--start-at", "501"});
    const ProgramResult result = runProgram(run);
    EXPECT_EQ(result.exitCode, 2) << result.err;
    EXPECT_NE(result.err.find("--start-at 501 is past the end of the production, whose length is 500 ms"),
              std::string::npos)
        << result.err;
    EXPECT_FALSE(fs::exists(root / "made"));
}

INSTANTIATE_TEST_SUITE_P(Targets, StartPastTheEnd, testing::Values("frames", "video.mp4"));

} // namespace
