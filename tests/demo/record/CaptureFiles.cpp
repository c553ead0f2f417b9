// Productions made for capture tests and readers for what a capture writes.

#include "demo/record/CaptureFiles.h"

#include <gtest/gtest.h>

#include "demo/player/RunOptions.h"
#include "platform/GLSurface.h"
#include "support/ProductionFiles.h"
#include "support/TempDirectory.h"

namespace fs = std::filesystem;

// Anchored at DEMOPLAYER_SOURCE_DIR rather than the current directory, so it names the same file
// whichever folder a test is working in.
const fs::path streamFixture = fs::path(DEMOPLAYER_SOURCE_DIR) / "tests/demo/record/data/silence_then_tone.ogg";

namespace {

// A clear, a few particles drawn from the random generator and a fade-in, so that frames differ
// from each other and depend on the generator.
std::string effectsText()
{
    // The graphic's file path must match the dot image that writeProduction writes. Layers run
    // clear (0), particles (1), then fade (2), and every effect ends at 9000 ms; the fade's alpha
    // falls linearly from 1 at 0 ms to 0 at 500 ms.
    return "graphic { name = \"dot\" file = \"data/graphics/dot.png\" }\n"
           "effect ( \"framebuffer_clear\" ) { name = \"clear\" begin = 0 end = 9000 layer = 0\n"
           "  clearColor = true clearStencil = false clearDepth = true\n"
           "  colorValue = ( 0.2, 0.3, 0.8 ) stencilValue = 0 depthValue = 1 }\n"
           "effect ( \"particle_expansion\" ) { name = \"stars\" begin = 0 end = 9000 layer = 1\n"
           "  texture = \"dot\" interval = 40 }\n"
           "effect ( \"fade_standard\" ) { name = \"fade\" begin = 0 end = 9000 layer = 2 fadeColor = ( 0, 0, 0 )\n"
           "  alpha = curve ( \"linear\" ) { time = 0 value = 1 time = 500 value = 0 } }\n";
}

} // namespace

// A production in folder playing musicFile (copied from tune, or a silent module when empty).
void writeProduction(const fs::path& folder, const std::string& musicName, const std::optional<fs::path>& tune,
                     int length, int start)
{
    // The same relative path is written to disk and named in the script's settings, so the script
    // points at the file made here.
    const std::string musicFile = "data/music/" + musicName;
    writeImage(folder / "data/graphics/loading.jpg", 16, 16, 3, plain({255, 255, 255, 255}));
    writeImage(folder / "data/graphics/dot.png", 8, 8, 4, plain({255, 240, 200, 255}));
    // copy_file does not create parent folders, so the music folder is made first; by default it
    // also reports an error if the target already exists.
    if (tune) {
        fs::create_directories(folder / "data/music");
        fs::copy_file(*tune, folder / musicFile);
    } else {
        writeSilentModule(folder / musicFile);
    }
    // For length 5000 and start 0 the settings line reads: settings { title = "capture" music =
    // "data/music/tune.mod" length = 5000 start = 0 }.
    writeFileText(folder / "script.txt", "settings { title = \"capture\" music = \"" + musicFile +
                                             "\" length = " + std::to_string(length) +
                                             " start = " + std::to_string(start) + " }\n" + effectsText());
}

// Returned without running, so a caller can set further fields before handing it to runProgram, as
// capture does.
ProgramRun captureRun(const fs::path& production, const fs::path& out, int fps)
{
    ProgramRun run = headlessDemoplayer({"--capture", out.string(), "--fps", std::to_string(fps), production.string()});
    run.timeout = std::chrono::seconds(120);
    return run;
}

ProgramResult capture(const fs::path& production, const fs::path& out, int fps)
{
    return runProgram(captureRun(production, out, fps));
}

// RunOptions is built from scratch, so every setting other than target and rate keeps its default;
// video is shut down after recordProduction returns, whatever its result.
ProgramResult captureInProcess(const fs::path& production, const fs::path& out, int fps)
{
    return runInProcess(production, [&] {
        RunOptions options;
        options.recordingTarget = out.string();
        options.recordingFps = fps;
        const int result = recordProduction(options);
        platform::shutdownVideo();
        return result;
    });
}

std::vector<std::uint8_t> readBytes(const fs::path& file)
{
    const std::string text = readFileText(file);
    return {text.begin(), text.end()};
}

// Builds the value from the last byte down, shifting each earlier byte in below it: bytes 44 AC 00
// 00 with size 4 give 0xAC44, 44100. bytes.at throws std::out_of_range if the field runs past the
// end.
std::uint32_t littleEndian(const std::vector<std::uint8_t>& bytes, std::size_t at, int size)
{
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) {
        value = value << 8 | bytes.at(at + static_cast<std::size_t>(i));
    }
    return value;
}

// Most significant byte first: 00 00 01 00 gives 256.
std::uint32_t bigEndian32(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        value = value << 8 | bytes.at(at + i);
    }
    return value;
}

// Each header field is checked with EXPECT, so a bad header is reported but parsing goes on; only
// a file under 44 bytes returns an empty Wav at once.
Wav readStereoWav(const fs::path& file)
{
    const std::vector<std::uint8_t> bytes = readBytes(file);
    Wav wav;
    EXPECT_GE(bytes.size(), 44u) << file;
    if (bytes.size() < 44) {
        return wav;
    }
    const std::uint32_t dataBytes = littleEndian(bytes, 40, 4);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
    EXPECT_EQ(littleEndian(bytes, 4, 4), 36 + dataBytes);
    EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(littleEndian(bytes, 16, 4), 16u);
    EXPECT_EQ(littleEndian(bytes, 20, 2), 1u) << "PCM";
    EXPECT_EQ(littleEndian(bytes, 22, 2), 2u) << "channels";
    wav.rate = littleEndian(bytes, 24, 4);
    // Two channels of two bytes make four bytes a frame: 44100 Hz gives 176400.
    EXPECT_EQ(littleEndian(bytes, 28, 4), wav.rate * 4) << "bytes a second";
    EXPECT_EQ(littleEndian(bytes, 32, 2), 4u) << "block align";
    EXPECT_EQ(littleEndian(bytes, 34, 2), 16u) << "bits";
    EXPECT_EQ(std::string(bytes.begin() + 36, bytes.begin() + 40), "data");
    EXPECT_EQ(bytes.size(), 44u + dataBytes);
    // Samples come from the file's actual length after the header, not from dataBytes; a trailing
    // odd byte is skipped by the at + 1 test.
    for (std::size_t at = 44; at + 1 < bytes.size(); at += 2) {
        wav.samples.push_back(static_cast<std::int16_t>(littleEndian(bytes, at, 2)));
    }
    return wav;
}

// Pads the index to six digits: 7 gives frame_000007.png.
std::string frameName(int index)
{
    std::string digits = std::to_string(index);
    return "frame_" + std::string(6 - digits.size(), '0') + digits + ".png";
}
