/*
 * Exercises MusicPlayer with an Ogg stream and a tiny tracker module, mostly on the offline clock
 * that capture mode uses. It compares the PCM that readPcm hands out against a decoder opened
 * directly on the same bytes. Streams mix at 44100 Hz and modules at 32000 Hz, so positions in
 * milliseconds become frames at the player's own rate. The tests cover where setTime and seek move
 * the clock and the sound, how volume steps are clamped and scale the output, how a failed open
 * falls back to a silent wall clock, and closing and reopening.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "media/MusicPlayer.h"
#include "platform/SoundDecoder.h"
#include "support/MusicTestSupport.h"
#include "support/TinyMod.h"

namespace {

using Bytes = std::vector<unsigned char>;

// 4410 frames is a tenth of a second at 44100 Hz; the buffers are stereo, so they hold twice as
// many samples.
constexpr std::size_t sampleFrames = 4410;

Bytes oggBytes() {
    return music_test::readTuneFile("tone.ogg");
}

Bytes modBytes() {
    return music_test::makeTinyMod(8);
}

// What the decoder alone gives from `frame` on: the reference for readPcm.
std::vector<std::int16_t> decoded(const Bytes& bytes, bool isStream, std::uint64_t frame) {
    std::string error;
    // The reference decoder is opened at the same rate the player mixes at, so a frame here is the
    // same instant as in the player.
    auto decoder = isStream ? platform::openStreamDecoder(bytes, 44100, error)
                            : platform::openModuleDecoder(bytes, 32000, true, error);
    decoder->seek(frame);
    std::vector<std::int16_t> pcm(sampleFrames * 2, 0);
    decoder->read(pcm.data(), sampleFrames);
    return pcm;
}

std::vector<std::int16_t> pulled(MusicPlayer& player) {
    // The buffer starts at 1, not 0, so a readPcm that leaves samples unwritten cannot pass as
    // silence.
    std::vector<std::int16_t> pcm(sampleFrames * 2, 1);
    EXPECT_EQ(player.readPcm(pcm.data(), sampleFrames), sampleFrames);
    return pcm;
}

// An offline player that has opened `bytes`, as capture mode would.
void openOffline(MusicPlayer& player, const Bytes& bytes, bool isStream) {
    player.useOfflineClock();
    ASSERT_TRUE(player.open(bytes.data(), isStream, bytes.size())) << player.openError();
}

struct StartCase {
    const char* label;
    std::function<Bytes()> bytes;
    bool isStream;
    std::int32_t start;
    std::uint32_t clockAfterStart;
    std::uint64_t pcmFromFrame;
    std::int32_t mixRate;
};

void PrintTo(const StartCase& start, std::ostream* out) {
    *out << start.label;
}

// A stream's setTime of 1000 ms puts the clock at 1000 and the sound at frame 44100. A negative
// start is held at 0. A module ignores setTime: its clock stays 0 and its sound starts from frame
// 0.
const StartCase startCases[] = {
    {"stream_starts_at_start", oggBytes, true, 1000, 1000, 44100, 44100},
    {"stream_past_its_end", oggBytes, true, 5000, 5000, 5000 * 441, 44100},
    {"stream_negative_start_is_0", oggBytes, true, -300, 0, 0, 44100},
    {"module_ignores_start", modBytes, false, 5000, 0, 0, 32000},
};

class StartTest : public testing::TestWithParam<StartCase> {};

TEST_P(StartTest, SetTimeAfterPlayMovesAStreamOnly) {
    const StartCase& start = GetParam();
    const Bytes bytes = start.bytes();
    MusicPlayer player;
    openOffline(player, bytes, start.isStream);
    // The player keeps exactly one of stream and module, depending on the kind it was opened as.
    EXPECT_EQ(player.stream != nullptr, start.isStream);
    EXPECT_EQ(player.module != nullptr, !start.isStream);
    EXPECT_EQ(player.mixRate(), start.mixRate);

    player.play();
    player.setTime(start.start);
    EXPECT_EQ(player.getTime(), start.clockAfterStart);
    EXPECT_EQ(pulled(player), decoded(bytes, start.isStream, start.pcmFromFrame));
}

INSTANTIATE_TEST_SUITE_P(Starts, StartTest, testing::ValuesIn(startCases),
                         [](const auto& info) { return std::string(info.param.label); });

struct SeekCase {
    const char* label;
    std::function<Bytes()> bytes;
    bool isStream;
    std::uint32_t playedTo;
    std::uint32_t target;
};

void PrintTo(const SeekCase& seek, std::ostream* out) {
    *out << seek.label;
}

const SeekCase seekCases[] = {
    {"stream_forward", oggBytes, true, 100, 700},
    {"stream_back", oggBytes, true, 900, 200},
    {"module_forward", modBytes, false, 100, 700},
    {"module_back", modBytes, false, 800, 300},
    {"module_back_to_its_start", modBytes, false, 800, 0},
};

class SeekTest : public testing::TestWithParam<SeekCase> {};

TEST_P(SeekTest, SeekMovesClockAndSoundOfEitherKind) {
    const SeekCase& seek = GetParam();
    const Bytes bytes = seek.bytes();
    MusicPlayer player;
    openOffline(player, bytes, seek.isStream);
    player.play();
    // Playing and pulling sound first lets the second seek show it moves from a position already
    // reached, backwards as well as forwards.
    player.seek(seek.playedTo);
    pulled(player);

    player.seek(seek.target);
    EXPECT_EQ(player.getTime(), seek.target);
    // The expected frame is target times rate over 1000: 700 ms on a stream is frame 30870, and
    // 300 ms on a module is frame 9600.
    const auto frame = static_cast<std::uint64_t>(seek.target) * static_cast<std::uint64_t>(player.mixRate()) / 1000;
    const std::vector<std::int16_t> heard = pulled(player);
    const std::vector<std::int16_t> expected = decoded(bytes, seek.isStream, frame);
    // A module that played before the seek keeps some of its mixer's state (volume ramps,
    // filters): a few units on a wave of thousands.
    int largest = 0;
    for (std::size_t i = 0; i < heard.size(); ++i) {
        largest = std::max(largest, std::abs(heard[i] - expected[i]));
    }
    // Sixteen units allows for the mixer state a module carries across the seek while still
    // catching sound from the wrong place.
    EXPECT_LE(largest, 16);
    EXPECT_GT(music_test::peak(heard), 1000) << "the tune sounds after the seek";
}

INSTANTIATE_TEST_SUITE_P(Seeks, SeekTest, testing::ValuesIn(seekCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(MusicPlayerTest, OfflineClockIsWhatTheCallerSets) {
    const Bytes bytes = oggBytes();
    MusicPlayer player;
    openOffline(player, bytes, true);
    EXPECT_FALSE(player.hasAudioDevice());
    player.play();
    // The offline clock reads back exactly what the caller set, and a second play puts it back to
    // 0.
    player.setOfflineTime(16);
    EXPECT_EQ(player.getTime(), 16u);
    player.setOfflineTime(33);
    EXPECT_EQ(player.getTime(), 33u);
    player.play();
    EXPECT_EQ(player.getTime(), 0u);
}

struct VolumeCase {
    const char* label;
    std::vector<std::pair<bool, std::int32_t>> changes;
    std::int32_t volume;
};

void PrintTo(const VolumeCase& volume, std::ostream* out) {
    *out << volume.label;
}

constexpr std::int32_t most = std::numeric_limits<std::int32_t>::max();

// changeVolume steps down, or up when the flag is set, from 255 and is held to 0..255. Traces: 255
// - 10 - 10 + 10 = 245; 256 down gives 0, and 10 up from there gives 10; 127 down gives 128; the
// largest int up from 0 stops at 255 without overflowing.
const VolumeCase volumeCases[] = {
    {"untouched", {}, 255},
    {"f3", {{false, 10}}, 245},
    {"f3_f3_f4", {{false, 10}, {false, 10}, {true, 10}}, 245},
    {"f4_held_at_full", {{true, 10}}, 255},
    {"sound_off", {{false, 256}}, 0},
    {"f3_after_sound_off", {{false, 256}, {false, 10}}, 0},
    {"f4_after_sound_off", {{false, 256}, {true, 10}}, 10},
    {"half", {{false, 127}}, 128},
    {"huge_up_from_silence", {{false, 256}, {true, most}}, 255},
    {"huge_down", {{false, most}}, 0},
};

class VolumeTest : public testing::TestWithParam<VolumeCase> {};

TEST_P(VolumeTest, StepsAreHeldTo0To255AndScaleTheSound) {
    const VolumeCase& volume = GetParam();
    const Bytes bytes = oggBytes();
    MusicPlayer player;
    openOffline(player, bytes, true);
    for (const auto& [up, amount] : volume.changes) {
        player.changeVolume(up, amount);
    }
    EXPECT_EQ(player.getVolume(), volume.volume);

    player.play();
    const int fullPeak = music_test::peak(decoded(bytes, true, 0));
    // The output's peak is the full peak scaled by volume / 255, to within one unit of rounding;
    // at volume 0 it is silent.
    EXPECT_NEAR(music_test::peak(pulled(player)), fullPeak * volume.volume / 255, 1);
}

INSTANTIATE_TEST_SUITE_P(Volumes, VolumeTest, testing::ValuesIn(volumeCases),
                         [](const auto& info) { return std::string(info.param.label); });

struct BadTune {
    const char* label;
    Bytes bytes;
    bool isStream;
};

void PrintTo(const BadTune& tune, std::ostream* out) {
    *out << tune.label;
}

const BadTune badTunes[] = {
    {"text_as_stream", Bytes{'n', 'o', 't', ' ', 'a', ' ', 't', 'u', 'n', 'e'}, true},
    {"text_as_module", Bytes{'n', 'o', 't', ' ', 'a', ' ', 't', 'u', 'n', 'e'}, false},
    {"nothing", Bytes{}, true},
};

class BadTuneTest : public testing::TestWithParam<BadTune> {};

TEST_P(BadTuneTest, OpenFailsAndTheDemoRunsOnASilentClockFromPlayOn) {
    const BadTune& tune = GetParam();
    MusicPlayer player;
    // An empty tune is passed as a null pointer with size 0.
    EXPECT_FALSE(player.open(tune.bytes.empty() ? nullptr : tune.bytes.data(), tune.isStream, tune.bytes.size()));
    EXPECT_EQ(player.module, nullptr);
    EXPECT_EQ(player.stream, nullptr);
    EXPECT_FALSE(player.openError().empty());
    EXPECT_FALSE(player.hasAudioDevice());

    // With nothing opened, the clock reads 0 until play starts it on real time; it then advances
    // at least as far as the sleep, and pause freezes it.
    EXPECT_EQ(player.getTime(), 0u);
    player.play();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_GE(player.getTime(), 30u);
    player.pause();
    const std::uint32_t paused = player.getTime();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(player.getTime(), paused);
}

INSTANTIATE_TEST_SUITE_P(BadTunes, BadTuneTest, testing::ValuesIn(badTunes),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(MusicPlayerTest, CloseLetsGoAndTheClockReadsZeroUntilOpenedAgain) {
    const Bytes bytes = modBytes();
    MusicPlayer player;
    openOffline(player, bytes, false);
    player.play();
    player.setOfflineTime(900);
    // Close drops the module, resets the clock to 0 and makes readPcm return no frames; closing a
    // second time is allowed.
    player.close();
    EXPECT_EQ(player.module, nullptr);
    EXPECT_EQ(player.getTime(), 0u);
    std::int16_t frame[2];
    EXPECT_EQ(player.readPcm(frame, 1), 0u);
    player.close();

    // The same player opens again after close and delivers sound once more.
    ASSERT_TRUE(player.open(bytes.data(), false, bytes.size()));
    EXPECT_NE(player.module, nullptr);
    EXPECT_EQ(player.readPcm(frame, 1), 1u);
}

} // namespace
