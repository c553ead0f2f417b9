/*
 * Tests Tune with a fake time source and a fake output that records the mix rate and fill callback
 * instead of opening a device. pump drives that callback for whole 512-frame chunks and advances
 * fake time by each chunk's length, so the tune's clock and the heard samples move together. The
 * tests cover playing past the end, pause, resume and restart, calls made before play, running
 * with no device, and switching to an offline clock that closes the output.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "FakeTime.h"
#include "platform/Tune.h"
#include "support/MusicTestSupport.h"
#include "support/TinyMod.h"

namespace {

using music_test::FakeTime;
using platform::Tune;
using platform::TuneKind;
using Bytes = std::vector<unsigned char>;

constexpr std::size_t chunkFrames = 512;

// Stands in for the audio device: the test calls back into the tune itself.
class FakeOutput : public platform::SoundOutput {
public:
    explicit FakeOutput(bool* closed) : closed(closed) {}
    // Reports its own destruction through the flag, which is how the offline test sees the device
    // closed.
    ~FakeOutput() override { *closed = true; }

private:
    bool* closed;
};

class TuneTest : public testing::Test {
protected:
    std::unique_ptr<Tune> openTune(const Bytes& bytes, TuneKind kind) {
        platform::TuneSetup setup;
        setup.now = time.source();
        // With deviceReason set, the hook fails with that reason; otherwise it keeps the rate and
        // fill callback for pump.
        setup.openOutput = [this](int rate, platform::SoundOutput::Fill fill,
                                  std::string& error) -> std::unique_ptr<platform::SoundOutput> {
            if (!deviceReason.empty()) {
                error = deviceReason;
                return nullptr;
            }
            outputRate = rate;
            deviceFill = std::move(fill);
            return std::make_unique<FakeOutput>(&outputClosed);
        };
        std::string error;
        auto tune = Tune::open(bytes, kind, setup, error);
        EXPECT_NE(tune, nullptr) << error;
        return tune;
    }

    // Lets the device sound `milliseconds` of the tune, in real-time steps.
    std::vector<std::int16_t> pump(double milliseconds) {
        std::vector<std::int16_t> heard;
        std::vector<std::int16_t> chunk(chunkFrames * 2);
        // Only whole chunks are played. At 44100 Hz a chunk is about 11.61 ms, so pump(100) plays
        // 8 chunks, about 92.9 ms. The 1e-9 lets an exact multiple through despite rounding.
        const double chunkMs = chunkFrames * 1000.0 / outputRate;
        for (double done = 0.0; done + chunkMs <= milliseconds + 1e-9; done += chunkMs) {
            deviceFill(chunk.data(), chunkFrames);
            time.advance(chunkMs);
            heard.insert(heard.end(), chunk.begin(), chunk.end());
        }
        return heard;
    }

    static std::span<const std::int16_t> span(const std::vector<std::int16_t>& pcm, double fromMs,
                                              double toMs, int rate) {
        // Milliseconds become frames, times 2 for interleaved samples; for example, 1400 ms at
        // 44100 Hz is 61740 frames, or 123480 samples. The end is clamped to what was heard.
        const auto first = static_cast<std::size_t>(fromMs * rate / 1000.0) * 2;
        const auto last = std::min(pcm.size(), static_cast<std::size_t>(toMs * rate / 1000.0) * 2);
        return {pcm.data() + first, last - first};
    }

    FakeTime time;
    std::string deviceReason;
    platform::SoundOutput::Fill deviceFill;
    int outputRate = 0;
    bool outputClosed = false;
};

struct TuneEnd {
    const char* label;
    std::function<Bytes()> bytes;
    TuneKind kind;
    double tuneMs;
    bool soundsOn; // a module loops; a stream falls silent
};

void PrintTo(const TuneEnd& end, std::ostream* out) {
    *out << end.label;
}

const TuneEnd tuneEnds[] = {
    {"stream", [] { return music_test::readTuneFile("tone.ogg"); }, TuneKind::Stream, 1500, false},
    {"module", [] { return music_test::makeTinyMod(8); }, TuneKind::Module, music_test::tinyModDurationMs(8), true},
};

class TuneEndTest : public TuneTest, public testing::WithParamInterface<TuneEnd> {};

TEST_P(TuneEndTest, TheClockRunsOnPastTheEndOfTheTune) {
    const TuneEnd& end = GetParam();
    const Bytes bytes = end.bytes();
    auto tune = openTune(bytes, end.kind);
    ASSERT_NE(tune, nullptr);
    ASSERT_EQ(outputRate, Tune::mixRate(end.kind));
    tune->play();

    // Two and a half lengths, for example 3750 ms for the 1500 ms stream.
    const double playedMs = end.tuneMs * 2.5;
    const auto heard = pump(playedMs);
    EXPECT_NEAR(tune->time(), playedMs, 25.0);
    // This span stops 100 ms before the end and the next starts 100 ms after it, so chunk rounding
    // does not blur the boundary.
    EXPECT_GT(music_test::rms(span(heard, 0, end.tuneMs - 100, outputRate)), 1000.0);
    const double afterEnd = music_test::rms(span(heard, end.tuneMs + 100, playedMs, outputRate));
    if (end.soundsOn) {
        EXPECT_GT(afterEnd, 1000.0);
    } else {
        // A stream past its end must be exactly silent.
        EXPECT_EQ(afterEnd, 0.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Tunes, TuneEndTest, testing::ValuesIn(tuneEnds),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(TuneTest, PauseSilencesAndFreezesResumeContinuesAndPlayStartsOver) {
    const Bytes bytes = music_test::readTuneFile("tone.ogg");
    auto tune = openTune(bytes, TuneKind::Stream);
    ASSERT_NE(tune, nullptr);
    tune->play();
    const auto opening = pump(100);
    pump(400);

    tune->pause();
    const std::uint32_t paused = tune->time();
    // Pumping 100 and 400 ms plays 8 and 34 chunks, about 487.6 ms, which is inside the 25 ms
    // allowance.
    EXPECT_NEAR(paused, 500, 25);
    // While the tune is paused, the fill callback writes silence and the clock does not move.
    EXPECT_EQ(music_test::peak(pump(300)), 0);
    EXPECT_EQ(tune->time(), paused);

    tune->resume();
    EXPECT_GT(music_test::peak(pump(200)), 0);
    EXPECT_NEAR(tune->time(), paused + 200, 25);

    tune->play();
    EXPECT_EQ(tune->time(), 0u);
    // Play starts over, so the first 100 ms decode to the same samples as before.
    EXPECT_EQ(pump(100), opening);
}

TEST_F(TuneTest, NothingSoundsNorRunsBeforePlay) {
    const Bytes bytes = music_test::makeTinyMod(8);
    auto tune = openTune(bytes, TuneKind::Module);
    ASSERT_NE(tune, nullptr);
    // Resume before any play neither sounds nor starts the clock.
    tune->resume();
    EXPECT_EQ(music_test::peak(pump(200)), 0);
    EXPECT_EQ(tune->time(), 0u);
}

TEST_F(TuneTest, WithoutADeviceItSaysSoOnceAndRunsOnTheSilentClock) {
    deviceReason = "no such device";
    const Bytes bytes = music_test::readTuneFile("tone.ogg");
    testing::internal::CaptureStderr();
    auto tune = openTune(bytes, TuneKind::Stream);
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_NE(tune, nullptr);
    EXPECT_FALSE(tune->hasOutput());
    // The reason from the hook is quoted once on stderr.
    EXPECT_EQ(said, "No audio device was found (no such device): the music plays silently.\n");

    tune->play();
    time.advance(250);
    // With no device, the silent clock follows fake time exactly.
    EXPECT_EQ(tune->time(), 250u);
    tune->seek(5000);
    time.advance(10);
    EXPECT_EQ(tune->time(), 5010u);
}

TEST_F(TuneTest, SwitchingToTheOfflineClockClosesTheDeviceAndKeepsThePosition) {
    const Bytes bytes = music_test::readTuneFile("tone.ogg");
    auto tune = openTune(bytes, TuneKind::Stream);
    ASSERT_NE(tune, nullptr);
    tune->play();
    pump(300);
    std::int16_t frame[2];
    // While the device is attached, a direct PCM read yields nothing.
    EXPECT_EQ(tune->readPcm(frame, 1), 0u);

    const std::uint32_t before = tune->time();
    tune->useOfflineClock();
    EXPECT_TRUE(outputClosed);
    time.advance(1000);
    // The offline clock ignores wall time and moves only by setOfflineTime.
    EXPECT_EQ(tune->time(), before);
    tune->setOfflineTime(777);
    EXPECT_EQ(tune->time(), 777u);
    // After the switch, reading PCM directly returns the requested frame.
    EXPECT_EQ(tune->readPcm(frame, 1), 1u);
}

} // namespace
