/*
 * Checks the sound decoders on a generated tracker module and on recorded Ogg and MP3 files.
 * openDecoder picks the module or stream decoder for a kind, and opens it at that kind's mix rate.
 * Each good tune must decode to stereo at the mix rate, with about the expected number of frames
 * and audible signal in both channels. It must also seek to its middle and to past its end. Each
 * bad input must return null with an error that contains every listed reason.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>

#include "platform/SoundDecoder.h"
#include "platform/Tune.h"
#include "support/MalformedFiles.h"
#include "support/MusicTestSupport.h"
#include "support/TinyMod.h"

namespace {

using music_test::readTuneFile;
using platform::TuneKind;
using Bytes = std::vector<unsigned char>;

constexpr int tinyModRows = 8;

std::unique_ptr<platform::SoundDecoder> openDecoder(const Bytes& bytes, TuneKind kind, std::string& error) {
    const int rate = platform::Tune::mixRate(kind);
    // Streams go to openStreamDecoder, and anything else goes to openModuleDecoder with false as
    // its flag.
    return kind == TuneKind::Stream ? platform::openStreamDecoder(bytes, rate, error)
                                    : platform::openModuleDecoder(bytes, rate, false, error);
}

std::size_t frameCount(const std::vector<std::int16_t>& stereo) {
    // Samples are interleaved left and right, so a frame is two of them; an odd trailing sample is
    // dropped.
    return stereo.size() / 2;
}

// One channel of interleaved stereo.
std::vector<std::int16_t> channel(const std::vector<std::int16_t>& stereo, std::size_t which) {
    std::vector<std::int16_t> out;
    // Starting at 0 or 1 and stepping by 2 takes every left or every right sample.
    for (std::size_t i = which; i < stereo.size(); i += 2) {
        out.push_back(stereo[i]);
    }
    return out;
}

struct DecodedTune {
    const char* label;
    std::function<Bytes()> bytes;
    TuneKind kind;
    std::size_t expectedFrames;
    std::size_t toleranceFrames;
};

void PrintTo(const DecodedTune& tune, std::ostream* out) {
    *out << tune.label;
}

// The module's length is its duration times 32 frames per millisecond, allowed one millisecond
// either way. 66150 frames is 1.5 s at 44100 frames per second, and the Ogg file must match it
// exactly.
const DecodedTune decodedTunes[] = {
    {"module", [] { return music_test::makeTinyMod(tinyModRows); }, TuneKind::Module,
     static_cast<std::size_t>(music_test::tinyModDurationMs(tinyModRows) * 32), 32},
    {"ogg", [] { return readTuneFile("tone.ogg"); }, TuneKind::Stream, 66150, 0},
    // One MP3 frame of slack for the encoder's padding.
    {"mp3", [] { return readTuneFile("tone.mp3"); }, TuneKind::Stream, 66150, 1152},
    // 22050 Hz mono comes out at the stream rate, in both channels.
    {"ogg_22050_mono", [] { return readTuneFile("tone_22050_mono.ogg"); }, TuneKind::Stream, 44100, 64},
};

class DecodedTuneTest : public testing::TestWithParam<DecodedTune> {};

TEST_P(DecodedTuneTest, DecodesStereoAtTheMixRateWithTheExpectedLengthAndSignal) {
    const DecodedTune& tune = GetParam();
    const Bytes bytes = tune.bytes();
    std::string error;
    auto decoder = openDecoder(bytes, tune.kind, error);
    ASSERT_NE(decoder, nullptr) << error;
    EXPECT_EQ(decoder->format().rate, platform::Tune::mixRate(tune.kind));
    EXPECT_EQ(decoder->format().channels, 2);

    const auto pcm = music_test::decodeAll(*decoder, tune.expectedFrames * 2);
    const auto frames = static_cast<long>(frameCount(pcm));
    EXPECT_LE(std::labs(frames - static_cast<long>(tune.expectedFrames)), static_cast<long>(tune.toleranceFrames));
    // An RMS above 1000 in each channel shows that both channels carry sound.
    EXPECT_GT(music_test::rms(channel(pcm, 0)), 1000.0);
    EXPECT_GT(music_test::rms(channel(pcm, 1)), 1000.0);
}

TEST_P(DecodedTuneTest, SeeksToAFrameAndPastTheEnd) {
    const DecodedTune& tune = GetParam();
    const Bytes bytes = tune.bytes();
    std::string error;
    auto decoder = openDecoder(bytes, tune.kind, error);
    ASSERT_NE(decoder, nullptr) << error;
    // Half the expected frames, for example 33075 for the Ogg tone.
    const std::size_t middle = tune.expectedFrames / 2;

    decoder->seek(middle);
    const auto rest = music_test::decodeAll(*decoder, tune.expectedFrames * 2);
    const auto restFrames = static_cast<long>(frameCount(rest));
    EXPECT_LE(std::labs(restFrames - static_cast<long>(tune.expectedFrames - middle)),
              static_cast<long>(tune.toleranceFrames) + 64);
    EXPECT_GT(music_test::rms(rest), 1000.0);

    // Twice the length is past the end, so reading one frame yields none.
    decoder->seek(tune.expectedFrames * 2);
    std::int16_t frame[2] = {1, 1};
    EXPECT_EQ(decoder->read(frame, 1), 0u);
}

INSTANTIATE_TEST_SUITE_P(Tunes, DecodedTuneTest, testing::ValuesIn(decodedTunes),
                         [](const auto& info) { return std::string(info.param.label); });

struct RejectedTune {
    const char* label;
    std::function<Bytes()> bytes;
    TuneKind kind;
    std::vector<std::string> reasons;
};

void PrintTo(const RejectedTune& tune, std::ostream* out) {
    *out << tune.label;
}

Bytes textBytes() {
    const std::string text = "This is a note about the demo, not a tune at all.\n";
    return {text.begin(), text.end()};
}

// Keeps at most count bytes, and returns a shorter input whole. 200 bytes cuts tone.ogg inside its
// headers.
Bytes firstBytes(Bytes bytes, std::size_t count) {
    bytes.resize(std::min(count, bytes.size()));
    return bytes;
}

// Text offered as a stream must produce an error naming both Ogg Vorbis and MP3. A rate of 1 Hz is
// reported as 7999 Hz below the 8000 Hz floor. For the 4 GHz claim, only the tail of the message
// is matched.
const RejectedTune rejectedTunes[] = {
    {"text_as_module", textBytes, TuneKind::Module, {"not a module"}},
    {"text_as_stream", textBytes, TuneKind::Stream, {"not an Ogg Vorbis stream", "not an MP3 stream"}},
    {"empty_as_module", [] { return Bytes{}; }, TuneKind::Module, {"not a module"}},
    {"empty_as_stream", [] { return Bytes{}; }, TuneKind::Stream, {"not an Ogg Vorbis stream"}},
    {"ogg_as_module", [] { return readTuneFile("tone.ogg"); }, TuneKind::Module, {"not a module"}},
    {"module_as_stream", [] { return music_test::makeTinyMod(tinyModRows); }, TuneKind::Stream,
     {"not an MP3 stream"}},
    {"ogg_claiming_1_hz", [] { return oggWithSampleRate(1); }, TuneKind::Stream,
     {"a sample rate of 1 Hz, 7999 Hz below the lowest of 8000 Hz"}},
    {"ogg_claiming_4_ghz", [] { return oggWithSampleRate(4000000000u); }, TuneKind::Stream,
     {"Hz above the highest of 192000 Hz"}},
    {"ogg_cut_in_its_headers", [] { return firstBytes(readTuneFile("tone.ogg"), 200); }, TuneKind::Stream,
     {"not an Ogg Vorbis stream"}},
};

class RejectedTuneTest : public testing::TestWithParam<RejectedTune> {};

TEST_P(RejectedTuneTest, FailsAndSaysWhy) {
    const RejectedTune& tune = GetParam();
    const Bytes bytes = tune.bytes();
    std::string error;
    EXPECT_EQ(openDecoder(bytes, tune.kind, error), nullptr);
    for (const std::string& reason : tune.reasons) {
        // Every listed reason must appear somewhere in the one error string.
        EXPECT_NE(error.find(reason), std::string::npos) << error;
    }
}

INSTANTIATE_TEST_SUITE_P(Tunes, RejectedTuneTest, testing::ValuesIn(rejectedTunes),
                         [](const auto& info) { return std::string(info.param.label); });

} // namespace
