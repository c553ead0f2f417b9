// `demoplayer --capture` on small productions made here; what needs nothing of the program's own
// start is called in-process.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "demo/record/CaptureFiles.h"
#include "demo/record/Recording.h"
#include "support/ProductionFiles.h"
#include "support/RunProgram.h"
#include "support/TempDirectory.h"

namespace fs = std::filesystem;

namespace {

int peak(const std::vector<std::int16_t>& samples, std::size_t count)
{
    int loudest = 0;
    for (std::size_t i = 0; i < std::min(count, samples.size()); ++i) {
        loudest = std::max(loudest, std::abs(static_cast<int>(samples[i])));
    }
    return loudest;
}

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> result;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        result.push_back(line);
    }
    return result;
}

std::vector<fs::path> filesIn(const fs::path& folder)
{
    std::vector<fs::path> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A silent module with length 500 and start 700, captured twice at 30 fps. A module always
// plays from its beginning, so the start is ignored: frame i shows floor(i * 1000 / 30) ms,
// and frame 16 (533 ms) is the first past the length: 17 frames.
class ModuleCapture : public testing::Test {
protected:
    static constexpr int Fps = 30;
    static constexpr int FrameCount = 17;
    static constexpr int ModuleMixRate = 32000;

    static void SetUpTestSuite()
    {
        root = std::make_unique<TempDirectory>();
        writeProduction(*root / "production", "tune.mod", std::nullopt, 500, 700);
        first = capture(root->path() / "production", *root / "first", Fps);
        second = capture(root->path() / "production", *root / "second", Fps);
    }
    static void TearDownTestSuite() { root.reset(); }

    void SetUp() override
    {
        ASSERT_EQ(first.exitCode, 0) << first.err;
        ASSERT_EQ(second.exitCode, 0) << second.err;
    }

    static fs::path out() { return *root / "first"; }

    static inline std::unique_ptr<TempDirectory> root;
    static inline ProgramResult first;
    static inline ProgramResult second;
};

TEST_F(ModuleCapture, FrameListHoldsEveryFrameUpToTheFirstPastTheLength)
{
    const std::vector<std::string> list = lines(readFileText(out() / "frames.txt"));
    ASSERT_EQ(list.size(), static_cast<std::size_t>(FrameCount));
    // 1000 / 30 is not whole: the times are rounded down, not accumulated.
    const std::vector<std::string> expected = {"0 0",    "1 33",   "2 66",   "3 100",  "4 133",  "5 166",
                                               "6 200",  "7 233",  "8 266",  "9 300",  "10 333", "11 366",
                                               "12 400", "13 433", "14 466", "15 500", "16 533"};
    EXPECT_EQ(list, expected);
}

TEST_F(ModuleCapture, WritesOneRgbPictureOfTheWindowPerFrame)
{
    std::vector<fs::path> expected;
    for (int i = 0; i < FrameCount; ++i) {
        expected.push_back(frameName(i));
    }
    for (const char* other : {"audio.wav", "contact_sheet.png", "frames.txt"}) {
        expected.push_back(other);
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(filesIn(out()), expected);

    for (const fs::path& name : {fs::path(frameName(0)), fs::path(frameName(FrameCount - 1))}) {
        const std::vector<std::uint8_t> png = readBytes(out() / name);
        ASSERT_GT(png.size(), 26u) << name;
        EXPECT_EQ(std::string(png.begin() + 1, png.begin() + 4), "PNG") << name;
        EXPECT_EQ(std::string(png.begin() + 12, png.begin() + 16), "IHDR") << name;
        EXPECT_EQ(bigEndian32(png, 16), 1024u) << name;
        EXPECT_EQ(bigEndian32(png, 20), 768u) << name;
        EXPECT_EQ(png[24], 8) << name << ": bit depth";
        EXPECT_EQ(png[25], 2) << name << ": colour type RGB";
    }
    // The fade-in runs over the capture: the first frame is black, the last is not.
    EXPECT_NE(readBytes(out() / frameName(0)), readBytes(out() / frameName(FrameCount - 1)));
}

TEST_F(ModuleCapture, AudioLastsAsLongAsTheFramesAtTheModuleMixRate)
{
    const Wav wav = readStereoWav(out() / "audio.wav");
    EXPECT_EQ(wav.rate, static_cast<std::uint32_t>(ModuleMixRate));
    // 17 frames * 32000 / 30 = 18133.3: 18133 stereo frames.
    EXPECT_EQ(wav.samples.size(), 18133u * 2);
}

TEST_F(ModuleCapture, TwoRunsWriteIdenticalFiles)
{
    const std::vector<fs::path> names = filesIn(out());
    ASSERT_EQ(filesIn(*root / "second"), names);
    for (const fs::path& name : names) {
        EXPECT_TRUE(readBytes(out() / name) == readBytes(*root / "second" / name)) << name << " differs";
    }
}

// The tests read stderr through a pipe, where carriage returns would pile up in one line.
TEST_F(ModuleCapture, ProgressInAPipeIsALineOfItsOwn)
{
    EXPECT_EQ(first.err.find('\r'), std::string::npos);
    int progressLines = 0;
    for (const std::string& line : lines(first.err)) {
        progressLines += line.rfind("capturing [", 0) == 0 ? 1 : 0;
    }
    // 17 frames: every frame is a step of 5% or more.
    EXPECT_EQ(progressLines, FrameCount);
}

TEST_F(ModuleCapture, EndsWithAnFfmpegCommandForTheFrames)
{
    EXPECT_NE(first.err.find("(17/17 frames)"), std::string::npos) << first.err;
    const std::string command = "ffmpeg -framerate 30 -i '" + out().string() + "/frame_%06d.png' -i '" +
                                out().string() + "/audio.wav'";
    EXPECT_NE(first.err.find(command), std::string::npos) << first.err;
}

// A stream starts where the script says: its audio and its first frame are at `start`.
// The tune is silent for 5 s and then a loud tone.
class StreamCapture : public testing::Test {
protected:
    static constexpr int Fps = 10;
    static constexpr int StreamMixRate = 44100;

    // Captures about 300 ms from start: frames at start, +100, +200, +300 and +400 ms.
    ProgramResult captureFrom(int start)
    {
        writeProduction(root / "production", "tune.ogg", streamFixture, start + 300, start);
        return capture(root / "production", root / "out", Fps);
    }

    TempDirectory root;
};

TEST_F(StreamCapture, StartAt5000BeginsOnTheTone)
{
    const ProgramResult result = captureFrom(5000);
    ASSERT_EQ(result.exitCode, 0) << result.err;

    const std::vector<std::string> list = lines(readFileText(root / "out/frames.txt"));
    EXPECT_EQ(list, (std::vector<std::string>{"0 5000", "1 5100", "2 5200", "3 5300", "4 5400"}));

    const Wav wav = readStereoWav(root / "out/audio.wav");
    EXPECT_EQ(wav.rate, static_cast<std::uint32_t>(StreamMixRate));
    EXPECT_EQ(wav.samples.size(), 5u * StreamMixRate / Fps * 2);
    // The first 10 ms already carry the tone (amplitude 0.8 of full scale).
    EXPECT_GT(peak(wav.samples, 441 * 2), 16000);
}

TEST_F(StreamCapture, StartAtOptionPutsFrameZeroAndTheAudioThere)
{
    writeProduction(root / "production", "tune.ogg", streamFixture, 5300, 0);
    ProgramRun run = headlessDemoplayer({"--capture", (root / "out").string(), "--fps", std::to_string(Fps),
                                         "--start-at", "5000", (root / "production").string()});
    run.timeout = std::chrono::seconds(120);
    const ProgramResult result = runProgram(run);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(lines(readFileText(root / "out/frames.txt")),
              (std::vector<std::string>{"0 5000", "1 5100", "2 5200", "3 5300", "4 5400"}));
    const Wav wav = readStereoWav(root / "out/audio.wav");
    EXPECT_GT(peak(wav.samples, 441 * 2), 16000);
}

TEST_F(StreamCapture, StartAt0BeginsInSilence)
{
    const ProgramResult result = captureFrom(0);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(lines(readFileText(root / "out/frames.txt")).front(), "0 0");
    const Wav wav = readStereoWav(root / "out/audio.wav");
    ASSERT_EQ(wav.samples.size(), 5u * StreamMixRate / Fps * 2);
    EXPECT_LT(peak(wav.samples, wav.samples.size()), 200);
}

// The program enters the production folder before capturing; a relative output folder still
// means one beside where it was started.
TEST(CaptureFolder, RelativeOneIsTakenFromWhereTheProgramStarted)
{
    const TempDirectory root;
    writeProduction(root / "production", "tune.mod", std::nullopt, 100, 0);
    ProgramRun run = headlessDemoplayer({"--capture", "out/frames", "--fps", "10", "production"});
    run.workingDirectory = root.path();

    const ProgramResult result = runProgram(run);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(fs::is_regular_file(root / "out/frames/frames.txt"));
    EXPECT_FALSE(fs::exists(root / "production/out"));
}

} // namespace
