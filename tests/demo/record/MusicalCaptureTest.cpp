// Productions timed in beats and rows, and productions that read sync tracks, captured.

#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <optional>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "demo/player/RunOptions.h"
#include "demo/record/CaptureFiles.h"
#include "libs/rararchive/ArchiveWriter.h"
#include "media/ImageFiles.h"
#include "platform/GLSurface.h"
#include "script/SyncTrack.h"
#include "support/PngReader.h"
#include "support/ProductionFiles.h"
#include "support/TempDirectory.h"

namespace fs = std::filesystem;

namespace {

// Small frames: every pixel of these productions is the same colour.
ProgramResult captureSmall(const fs::path& production, const fs::path& out, int fps)
{
    // Same as captureInProcess but with frameSize 64 x 48, so redAtCentre reads pixel (32, 24).
    return runInProcess(production, [&] {
        RunOptions options;
        options.recordingTarget = out.string();
        options.recordingFps = fps;
        options.frameSize = std::make_pair(64, 48);
        const int result = recordProduction(options);
        platform::shutdownVideo();
        return result;
    });
}

// Only the loading image and a silent module are written; the script alone decides what is drawn,
// and its music entry must name data/music/tune.mod.
void writeScriptProduction(const fs::path& folder, const std::string& script)
{
    writeImage(folder / "data/graphics/loading.jpg", 16, 16, 3, plain({255, 255, 255, 255}));
    writeSilentModule(folder / "data/music/tune.mod");
    writeFileText(folder / "script.txt", script);
}

// Keeps only frame_*.png files (rfind at 0 is a prefix test) and sorts them, since
// directory_iterator order is unspecified; two folders' lists then compare equal exactly when they
// hold the same frame names.
std::vector<std::string> frameFiles(const fs::path& out)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(out)) {
        if (entry.path().extension() == ".png" && entry.path().filename().string().rfind("frame_", 0) == 0) {
            names.push_back(entry.path().filename().string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The red level at the middle of a frame.
int redAtCentre(const fs::path& frame)
{
    // Offset of the centre pixel in the 3-byte RGB buffer: for 64 x 48, (24 x 64 + 32) x 3 = 4704.
    // An empty image makes at() throw.
    const RgbImage image = readPngFile(frame);
    const std::size_t centre = (static_cast<std::size_t>(image.height / 2) * image.width + image.width / 2) * 3;
    return image.pixels.at(centre);
}

// The same timeline twice: in beats and rows at 125 bpm and 4 rows a beat (480 ms beats,
// 120 ms rows), and in the milliseconds those come to.
struct Timing {
    // Each field is pasted verbatim into the script, so beat and row values keep their suffixes
    // ("4b", "2r") and millisecond values have none.
    const char* length;
    const char* pulseBegin;
    const char* pulseEnd;
    const char* pulsePeak;
    const char* pulseGone;
    const char* period;
    const char* rampBegin;
    const char* rampMiddle;
    const char* rampEnd;
};

std::string timedScript(const Timing& t)
{
    // The ramp's end is fixed at 1920, which is the 4b length of the musical case, so both scripts
    // share it. Layers: blue clear (0), repeating white pulse (1), black spline ramp (2).
    return std::string("settings { title = \"beats\" music = \"data/music/tune.mod\" bpm = 125 rowsPerBeat = 4\n") +
           " length = " + t.length + " start = 0 }\n"
           "effect ( \"framebuffer_clear\" ) { name = \"clear\" begin = 0 end = " + t.length + " layer = 0\n"
           "  clearColor = true clearStencil = false clearDepth = true\n"
           "  colorValue = ( 0.2, 0.3, 0.8 ) stencilValue = 0 depthValue = 1 }\n"
           "effect ( \"fade_standard\" ) { name = \"pulse\" begin = " + t.pulseBegin + " end = " + t.pulseEnd +
           " layer = 1 fadeColor = ( 1, 1, 1 )\n"
           "  alpha = curve ( \"linear\" ) { time = " + t.pulsePeak + " value = 0.8 time = " + t.pulseGone +
           " value = 0 repeat = " + t.period + " } }\n"
           "effect ( \"fade_standard\" ) { name = \"ramp\" begin = " + t.rampBegin + " end = 1920 layer = 2 fadeColor = ( 0, 0, 0 )\n"
           "  alpha = curve ( \"spline\" ) { time = " + t.rampBegin + " value = 0 time = " + t.rampMiddle +
           " value = 0.5 time = " + t.rampEnd + " value = 0.2 } }\n";
}

TEST(MusicalCapture, BeatsAndRowsCaptureAsTheMillisecondsTheyComeTo)
{
    TempDirectory folder;
    // At 125 bpm a beat is 60000 / 125 = 480 ms and a row 480 / 4 = 120 ms, so 4b = 1920, 2r =
    // 240, 14r = 1680, 0.5b = 240, 3r = 360, 1b = 480, 2b = 960, 10r = 1200 and 3.5b = 1680, the
    // values of the plain case.
    writeScriptProduction(folder / "musical", timedScript({"4b", "2r", "14r", "0.5b", "3r", "1b", "2b", "10r", "3.5b"}));
    writeScriptProduction(folder / "plain", timedScript({"1920", "240", "1680", "240", "360", "480", "960", "1200", "1680"}));
    ASSERT_EQ(captureSmall(folder / "musical", folder / "musicalFrames", 25).exitCode, 0);
    ASSERT_EQ(captureSmall(folder / "plain", folder / "plainFrames", 25).exitCode, 0);

    const std::vector<std::string> frames = frameFiles(folder / "musicalFrames");
    ASSERT_GE(frames.size(), 48u) << "1920 ms at 25 frames a second";
    // The same frame names and byte-identical PNGs show that the two timelines render alike.
    ASSERT_EQ(frameFiles(folder / "plainFrames"), frames);
    for (const std::string& frame : frames) {
        EXPECT_EQ(readBytes(folder / "musicalFrames" / frame), readBytes(folder / "plainFrames" / frame)) << frame;
    }
    // The pulse comes back every beat (12 frames): on the peak at 240 and 720 ms, gone at 400 ms.
    const fs::path out = folder / "musicalFrames";
    // At 25 fps a frame is 40 ms: frame 6 is 240 ms (peak), frame 18 is 720 ms (peak again, one
    // 480 ms period later) and frame 10 is 400 ms, after the alpha reaches 0 at 360 ms. The ramp
    // starts at 960 ms, so none of these frames is under it.
    EXPECT_EQ(redAtCentre(out / frameName(6)), redAtCentre(out / frameName(18)));
    EXPECT_GT(redAtCentre(out / frameName(6)), redAtCentre(out / frameName(10)) + 100);
}

// A white fade over black whose alpha is the track "fade:level": the red level is the track's
// value. At 120 bpm and 8 rows a beat a row lasts 62.5 ms.
const char* const trackScript = "settings { title = \"tracks\" music = \"data/music/tune.mod\" bpm = 120 length = 1000 }\n"
                                "effect ( \"fade_standard\" ) { name = \"level\" begin = 0 end = 1000 layer = 1\n"
                                "  fadeColor = ( 1, 1, 1 ) alpha = track ( \"fade:level\" ) }\n"
                                "effect ( \"framebuffer_clear\" ) { name = \"clear\" begin = 0 end = 1000 layer = 0\n"
                                "  clearColor = true clearStencil = false clearDepth = true\n"
                                "  colorValue = ( 0, 0, 0 ) stencilValue = 0 depthValue = 1 }\n";
// The file the capture reads for track "fade:level", as the error messages in the last test name
// it.
const char* const trackFile = "sync_fade-3Alevel.track";

// From 0 at row 0 to 1 at row 16 (1000 ms), linear.
std::vector<unsigned char> rampTrack()
{
    // Row 16 at 62.5 ms a row is 1000 ms, the production's length; the linear key at row 0 shapes
    // the run up to row 16.
    return encodeTrackFile({{0, 0.0f, TrackInterpolation::Linear}, {16, 1.0f, TrackInterpolation::Step}});
}

void writeBytes(const fs::path& file, const std::vector<unsigned char>& bytes)
{
    // The unnamed stream is closed at the end of the statement, so the bytes are on disk before
    // the next line uses the file.
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

// The folder's data files moved into its data.dat.
void packIntoArchive(const fs::path& folder, const std::vector<std::string>& entries)
{
    // Each file is read and then deleted, so afterwards its only copy is inside data.dat under the
    // same relative name.
    std::vector<rararchive::PackFile> files;
    for (const std::string& entry : entries) {
        files.push_back({entry, readBytes(folder / entry)});
        fs::remove(folder / entry);
    }
    const rararchive::PackResult packed = rararchive::packArchive(files, {});
    writeBytes(folder / "data.dat", std::vector<unsigned char>(packed.archive.begin(), packed.archive.end()));
}

TEST(MusicalCapture, TrackFilesPlayFromTheFolderOrTheArchive)
{
    TempDirectory folder;
    writeScriptProduction(folder / "loose", trackScript);
    writeBytes(folder / "loose" / trackFile, rampTrack());
    ASSERT_EQ(captureSmall(folder / "loose", folder / "looseFrames", 10).exitCode, 0);
    for (int index = 0; index < 10; ++index) {
        // At 10 fps frame i is at 100 i ms, row 1.6 i, so the track value is i / 10 and red about
        // 25.5 i; frame 4, at 400 ms, gives 102.
        EXPECT_NEAR(redAtCentre(folder / "looseFrames" / frameName(index)), index * 25.5, 1.0)
            << "frame " << index << " at " << index * 100 << " ms";
    }

    writeScriptProduction(folder / "packed", trackScript);
    writeBytes(folder / "packed" / trackFile, rampTrack());
    packIntoArchive(folder / "packed", {"data/graphics/loading.jpg", "data/music/tune.mod", trackFile});
    // With the loose track gone, the packed capture can only read it from data.dat.
    ASSERT_FALSE(fs::exists(folder / "packed" / trackFile));
    const ProgramResult packed = captureSmall(folder / "packed", folder / "packedFrames", 10);
    ASSERT_EQ(packed.exitCode, 0) << packed.err;
    for (const std::string& frame : frameFiles(folder / "looseFrames")) {
        EXPECT_EQ(readBytes(folder / "packedFrames" / frame), readBytes(folder / "looseFrames" / frame)) << frame;
    }
}

TEST(MusicalCapture, AMissingOrDamagedTrackFileStopsTheCaptureNamingIt)
{
    TempDirectory folder;
    writeScriptProduction(folder.path(), trackScript);
    // Dropping the last byte leaves fewer bytes than the header's two keys need.
    std::vector<unsigned char> cutShort = rampTrack();
    cutShort.pop_back();
    const struct {
        const char* what;
        std::optional<std::vector<unsigned char>> file;
        const char* said;
    } cases[] = {
        {"missing", std::nullopt, "Cannot read track 'fade:level' (line 3) from 'sync_fade-3Alevel.track': "},
        {"cut short", cutShort, "from 'sync_fade-3Alevel.track': the file is damaged: it claims 2 keys"},
    };
    for (const auto& c : cases) {
        // Cases share the folder, so the previous case's track is removed first; fs::remove
        // returns false without error when nothing is there.
        fs::remove(folder / trackFile);
        if (c.file) {
            writeBytes(folder / trackFile, *c.file);
        }
        const ProgramResult result = captureSmall(folder.path(), folder / (std::string("frames-") + c.what), 10);
        EXPECT_NE(result.exitCode, 0) << c.what;
        EXPECT_NE(result.err.find(c.said), std::string::npos) << c.what << ": " << result.err;
    }
}

} // namespace
