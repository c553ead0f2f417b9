// `demoplayer --capture OUT.mp4|.mkv|.webm`, read back through libavformat.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <regex>
#include <string>

#include "demo/record/CaptureFiles.h"
#include "platform/MediaReader.h"
#include "support/TempDirectory.h"

namespace fs = std::filesystem;

namespace {

constexpr int Fps = 30;
// A silent module of length 500 at 30 fps: frames at 0, 33, ... 533 ms.
constexpr int FrameCount = 17;
constexpr int ModuleMixRate = 32000;
constexpr std::size_t SoundFrames = FrameCount * ModuleMixRate / Fps; // 18133, as audio.wav holds

platform::MediaContents readBack(const fs::path& file, bool keepFrames)
{
    platform::MediaContents contents;
    std::string error;
    EXPECT_TRUE(platform::readMedia(file.string(), keepFrames, &contents, &error)) << error;
    return contents;
}

struct VideoCase {
    const char* extension;
    const char* container; // libavformat's demuxer
    const char* videoCodec;
    const char* pixelFormat;
    const char* audioCodec;
    int sampleRate;
    double timeStep;       // the container's clock tick, seconds
    // Where the first frame may start: webm shifts everything by Opus's pre-skip, so that the
    // sound's first packet is not before 0.
    double startSlack;
    std::size_t soundSlack; // stereo frames a lossy codec may pad or trim at the ends
};

void PrintTo(const VideoCase& item, std::ostream* out)
{
    *out << item.extension;
}

// Captures of one production, each made when a test first asks for it.
class VideoCapture : public testing::TestWithParam<VideoCase> {
protected:
    static void SetUpTestSuite()
    {
        root = std::make_unique<TempDirectory>();
        writeProduction(*root / "production", "tune.mod", std::nullopt, 500, 0);
    }
    static void TearDownTestSuite()
    {
        results.clear();
        root.reset();
    }

    // The capture into `target` under the test folder; the test fails when it did not succeed.
    static fs::path captured(const std::string& target)
    {
        if (results.count(target) == 0) {
            results[target] = capture(root->path() / "production", *root / target, Fps);
        }
        EXPECT_EQ(results[target].exitCode, 0) << target << ": " << results[target].err;
        return *root / target;
    }

    static fs::path video() { return captured(std::string("video.") + GetParam().extension); }

    static inline std::unique_ptr<TempDirectory> root;
    static inline std::map<std::string, ProgramResult> results;
};

TEST_P(VideoCapture, HoldsTheStatedStreamsFramesAndDuration)
{
    const VideoCase& kind = GetParam();
    const fs::path file = video();
    const platform::MediaContents media = readBack(file, false);
    EXPECT_NE(media.container.find(kind.container), std::string::npos) << media.container;
    EXPECT_EQ(media.video.codec, kind.videoCodec);
    EXPECT_EQ(media.video.pixelFormat, kind.pixelFormat);
    EXPECT_EQ(media.video.width, 1024);
    EXPECT_EQ(media.video.height, 768);
    ASSERT_EQ(media.frameTimes.size(), static_cast<std::size_t>(FrameCount));
    const double start = media.frameTimes.front();
    EXPECT_GE(start, 0.0);
    EXPECT_LE(start, kind.startSlack);
    for (int i = 0; i < FrameCount; ++i) {
        EXPECT_NEAR(media.frameTimes[static_cast<std::size_t>(i)] - start, static_cast<double>(i) / Fps,
                    kind.timeStep + 1e-9)
            << "frame " << i;
    }
    // The file's duration is kept in milliseconds by every one of these containers.
    EXPECT_NEAR(media.durationSeconds - start, static_cast<double>(FrameCount) / Fps, 0.001 + 1e-9);
    // Named by the kind, so that captures of one name into several kinds keep a sheet each.
    EXPECT_TRUE(fs::is_regular_file(*root / (std::string("video_") + kind.extension + "_contact_sheet.png")));
    EXPECT_NE(results[file.filename().string()].err.find("Captured 17 frames into " + file.string()),
              std::string::npos);
}

TEST_P(VideoCapture, CarriesTheSoundOfTheFolderCapture)
{
    const VideoCase& kind = GetParam();
    const platform::MediaContents media = readBack(video(), false);
    ASSERT_TRUE(media.audio.present);
    EXPECT_EQ(media.audio.codec, kind.audioCodec);
    EXPECT_EQ(media.audio.sampleRate, kind.sampleRate);
    EXPECT_EQ(media.audio.channels, 2);
    const double expected = static_cast<double>(SoundFrames) * kind.sampleRate / ModuleMixRate;
    EXPECT_NEAR(static_cast<double>(media.sound.size() / 2), expected, static_cast<double>(kind.soundSlack));
}

TEST_P(VideoCapture, LeavesNoTemporaryFileBehind)
{
    video();
    for (const auto& entry : fs::directory_iterator(root->path())) {
        EXPECT_EQ(entry.path().filename().string().find(".partial"), std::string::npos) << entry.path();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, VideoCapture,
    testing::Values(VideoCase{"mp4", "mp4", "h264", "yuv420p", "aac", 48000, 1.0 / 15360, 0, 1024},
                    VideoCase{"mkv", "matroska", "ffv1", "bgr0", "flac", ModuleMixRate, 0.001, 0, 0},
                    VideoCase{"webm", "webm", "vp9", "yuv420p", "opus", 48000, 0.001, 0.0075, 960}),
    [](const testing::TestParamInfo<VideoCase>& info) { return std::string(info.param.extension); });

TEST_F(VideoCapture, MkvFramesAndSoundEqualTheFolderCaptureExactly)
{
    const platform::MediaContents media = readBack(captured("video.mkv"), true);
    const fs::path folder = captured("folder");
    ASSERT_EQ(media.frames.size(), static_cast<std::size_t>(FrameCount));
    for (int i = 0; i < FrameCount; ++i) {
        const platform::MediaContents png = readBack(folder / frameName(i), true);
        ASSERT_EQ(png.frames.size(), 1u) << frameName(i);
        EXPECT_TRUE(media.frames[static_cast<std::size_t>(i)] == png.frames.front()) << "frame " << i << " differs";
    }
    const Wav wav = readStereoWav(folder / "audio.wav");
    ASSERT_EQ(wav.samples.size(), SoundFrames * 2);
    EXPECT_TRUE(media.sound == wav.samples) << "the sound differs from audio.wav";
}

TEST_F(VideoCapture, TwoMkvCapturesAreIdenticalByteForByte)
{
    EXPECT_TRUE(readBytes(captured("video.mkv")) == readBytes(captured("again.mkv")));
}

// Ctrl-C stops after the current frame and leaves a complete file with the frames so far.
struct StopCase {
    const char* label;
    const char* target;
    int signal;
};

void PrintTo(const StopCase& item, std::ostream* out)
{
    *out << item.label;
}

class StoppedCapture : public testing::TestWithParam<StopCase> {
protected:
    // A capture of a production of 20 s (far longer than the test waits) into the case's target,
    // which gets the case's signal once its stderr shows `cue`.
    ProgramRun stoppedRun(const fs::path& root, const std::string& cue) const
    {
        writeProduction(root / "production", "tune.mod", std::nullopt, 20000, 0);
        ProgramRun run = captureRun(root / "production", root / GetParam().target, Fps);
        run.signalWhenErrShows = cue;
        run.signal = GetParam().signal;
        return run;
    }
};

TEST_P(StoppedCapture, KeepsAPlayableFileWithTheReportedFrames)
{
    const TempDirectory root;
    const fs::path out = root / GetParam().target;
    // In a pipe the progress is a line at every 5%: the second comes at frame 31 of 602.
    const ProgramResult result = runProgram(stoppedRun(root.path(), "(31/"));
    EXPECT_EQ(result.exitCode, 1) << result.err;
    std::smatch held;
    ASSERT_TRUE(std::regex_search(result.err, held, std::regex("holds the first ([0-9]+) of 602 frames")))
        << result.err;
    const std::size_t frames = std::stoul(held[1]);
    EXPECT_GE(frames, 31u);
    EXPECT_LT(frames, 602u);

    const fs::path file = fs::is_directory(out) ? out / "frames.txt" : out;
    if (fs::is_directory(out)) {
        EXPECT_TRUE(fs::is_regular_file(out / frameName(static_cast<int>(frames) - 1)));
        EXPECT_FALSE(fs::exists(out / frameName(static_cast<int>(frames))));
        EXPECT_EQ(readStereoWav(out / "audio.wav").samples.size(), frames * ModuleMixRate / Fps * 2);
        return;
    }
    const platform::MediaContents media = readBack(file, false);
    EXPECT_EQ(media.frameTimes.size(), frames);
    EXPECT_NEAR(media.durationSeconds, static_cast<double>(frames) / Fps, 0.001);
}

// The signal comes while the tune is loaded (its message is the load's last word): whether it is
// seen before the first frame or after a few, it stops the capture with a complete file, or with
// none for a video that got no frame.
TEST_P(StoppedCapture, WhileLoadingKeepsACompleteFile)
{
    const TempDirectory root;
    const fs::path out = root / GetParam().target;
    const ProgramRun run = stoppedRun(root.path(), "demoplayer: cannot play");
    writeFileText(root / "production/data/music/tune.mod", "not a tune");

    const ProgramResult result = runProgram(run);
    EXPECT_EQ(result.exitCode, 1) << result.err;
    if (result.err.find("before its first frame; " + out.string() + " is not written") != std::string::npos) {
        EXPECT_FALSE(fs::exists(out)) << "a video without frames is no file";
        EXPECT_EQ(std::distance(fs::directory_iterator(root.path()), fs::directory_iterator()), 1);
        return;
    }
    std::smatch held;
    ASSERT_TRUE(std::regex_search(result.err, held, std::regex("holds the first ([0-9]+) of 602 frames")))
        << result.err;
    const std::size_t frames = std::stoul(held[1]);
    EXPECT_LT(frames, 602u);
    if (fs::is_directory(out)) {
        EXPECT_EQ(readStereoWav(out / "audio.wav").samples.size(), frames * 44100 / Fps * 2);
        EXPECT_FALSE(fs::exists(out / frameName(static_cast<int>(frames))));
        return;
    }
    EXPECT_EQ(readBack(out, false).frameTimes.size(), frames);
}

INSTANTIATE_TEST_SUITE_P(Signals, StoppedCapture,
                         testing::Values(StopCase{"mp4_interrupted", "stopped.mp4", SIGINT},
                                         StopCase{"mkv_terminated", "stopped.mkv", SIGTERM},
                                         StopCase{"folder_interrupted", "stopped", SIGINT}),
                         [](const testing::TestParamInfo<StopCase>& info) { return std::string(info.param.label); });

} // namespace
