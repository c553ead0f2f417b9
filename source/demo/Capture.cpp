#include "demo/Capture.h"

#include <GL/gl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "demo/DemoSystem.h"
#include "media/GLWindow.h"
#include "media/ImageFiles.h"
#include "media/MusicPlayer.h"

namespace {

constexpr int ExitDone = 0;
constexpr int ExitFailed = 1;
constexpr int SheetColumns = 4;
constexpr int SheetRows = 4;
constexpr int ThumbnailFactor = 4;

bool makeDirectories(const std::string& path, std::string* error)
{
    std::string partial;
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || (path[i] == '/' && i > 0)) {
            partial = path.substr(0, i);
            if (::mkdir(partial.c_str(), 0777) != 0 && errno != EEXIST) {
                *error = "cannot create " + partial + ": " + std::strerror(errno);
                return false;
            }
        }
    }
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        *error = path + " is not a folder";
        return false;
    }
    return true;
}

std::string frameFileName(std::int64_t index)
{
    char name[32];
    std::snprintf(name, sizeof name, "frame_%06lld.png", static_cast<long long>(index));
    return name;
}

// Single quotes for a POSIX shell, so the printed command works for any folder name.
std::string shellQuoted(const std::string& text)
{
    std::string quoted = "'";
    for (const char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

class CaptureSession : public FrameObserver {
public:
    CaptureSession(DemoSystem& demo, const std::string& folder, int fps) : demo(demo), folder(folder), fps(fps) {}

    int run();
    void frameDrawn() override;

private:
    RgbImage readFrame() const;
    void chooseSheetFrames();
    void showProgress() const;
    bool writeFrameList() const;
    bool writeAudio();
    bool writeSheet();

    DemoSystem& demo;
    std::string folder;
    int fps;
    std::int64_t first = 0;
    std::int64_t count = 0;
    std::int64_t current = 0;
    std::vector<std::int64_t> sheetFrames;
    std::vector<RgbImage> thumbnails;
    std::string failure;
};

RgbImage CaptureSession::readFrame() const
{
    RgbImage image;
    image.width = demo.window->width;
    image.height = demo.window->height;
    const std::size_t stride = static_cast<std::size_t>(image.width) * 3;
    std::vector<std::uint8_t> bottomUp(stride * static_cast<std::size_t>(image.height));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, image.width, image.height, GL_RGB, GL_UNSIGNED_BYTE, bottomUp.data());
    image.pixels.resize(bottomUp.size());
    for (int y = 0; y < image.height; ++y) {
        std::memcpy(image.pixels.data() + stride * static_cast<std::size_t>(y),
                    bottomUp.data() + stride * static_cast<std::size_t>(image.height - 1 - y), stride);
    }
    return image;
}

void CaptureSession::frameDrawn()
{
    if (!failure.empty()) {
        return;
    }
    const RgbImage image = readFrame();
    writePng(folder + "/" + frameFileName(current), image, &failure);
    if (std::find(sheetFrames.begin(), sheetFrames.end(), current) != sheetFrames.end()) {
        thumbnails.push_back(shrink(image, ThumbnailFactor));
    }
}

// Evenly spaced over the whole capture, first and last included.
void CaptureSession::chooseSheetFrames()
{
    const std::int64_t tiles = std::min<std::int64_t>(count, SheetColumns * SheetRows);
    for (std::int64_t k = 0; k < tiles; ++k) {
        sheetFrames.push_back(tiles == 1 ? 0 : k * (count - 1) / (tiles - 1));
    }
}

void CaptureSession::showProgress() const
{
    constexpr int Width = 40;
    const std::int64_t done = current + 1;
    const int filled = static_cast<int>(done * Width / count);
    const std::int64_t before = current * 100 / count;
    const std::int64_t now = done * 100 / count;
    if (current != 0 && now == before && done != count) {
        return;
    }
    std::fprintf(stderr, "\rcapturing [%s%s] %3lld%% (%lld/%lld frames)", std::string(filled, '#').c_str(),
                 std::string(Width - filled, ' ').c_str(), static_cast<long long>(now), static_cast<long long>(done),
                 static_cast<long long>(count));
    if (done == count) {
        std::fputc('\n', stderr);
    }
}

bool CaptureSession::writeFrameList() const
{
    const std::string path = folder + "/frames.txt";
    std::ofstream list(path);
    for (std::int64_t i = 0; i < count; ++i) {
        list << i << ' ' << captureFrameTime(first, i, fps) << '\n';
    }
    list.close();
    if (!list) {
        std::fprintf(stderr, "demoplayer: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

// The tune from where playing started, as long as the frames last.
bool CaptureSession::writeAudio()
{
    MusicPlayer& music = *demo.music;
    music.play();
    music.setTime(demo.start);
    const std::int32_t rate = music.mixRate() > 0 ? music.mixRate() : 44100;
    const std::size_t frames = static_cast<std::size_t>(count * rate / fps);
    std::vector<std::int16_t> samples(frames * 2, 0);
    music.readPcm(samples.data(), frames);
    std::string error;
    if (!writeWav(folder + "/audio.wav", samples, rate, &error)) {
        std::fprintf(stderr, "demoplayer: %s\n", error.c_str());
        return false;
    }
    return true;
}

bool CaptureSession::writeSheet()
{
    if (thumbnails.empty()) {
        return true;
    }
    RgbImage sheet;
    sheet.width = thumbnails.front().width * SheetColumns;
    const int rows = (static_cast<int>(thumbnails.size()) + SheetColumns - 1) / SheetColumns;
    sheet.height = thumbnails.front().height * rows;
    sheet.pixels.assign(static_cast<std::size_t>(sheet.width) * static_cast<std::size_t>(sheet.height) * 3, 0);
    for (std::size_t i = 0; i < thumbnails.size(); ++i) {
        const int column = static_cast<int>(i) % SheetColumns;
        const int row = static_cast<int>(i) / SheetColumns;
        paste(sheet, thumbnails[i], column * thumbnails[i].width, row * thumbnails[i].height);
    }
    std::string error;
    if (!writePng(folder + "/contact_sheet.png", sheet, &error)) {
        std::fprintf(stderr, "demoplayer: %s\n", error.c_str());
        return false;
    }
    return true;
}

int CaptureSession::run()
{
    demo.startPlaying();
    // A module always starts at its beginning; a stream where the script says.
    first = demo.music->isStream ? std::max<std::int32_t>(demo.start, 0) : 0;
    count = captureFrameCount(first, demo.length, fps);
    chooseSheetFrames();
    demo.frameObserver = this;
    for (current = 0; current < count && failure.empty(); ++current) {
        demo.music->setOfflineTime(static_cast<std::uint32_t>(captureFrameTime(first, current, fps)));
        demo.renderFrame();
        showProgress();
    }
    demo.frameObserver = nullptr;
    if (!failure.empty()) {
        std::fprintf(stderr, "\ndemoplayer: %s\n", failure.c_str());
        return ExitFailed;
    }
    if (!writeFrameList() || !writeAudio() || !writeSheet()) {
        return ExitFailed;
    }
    std::fprintf(stderr, "Captured %lld frames into %s; contact sheet: %s/contact_sheet.png\n",
                 static_cast<long long>(count), folder.c_str(), folder.c_str());
    std::fprintf(stderr, "ffmpeg -framerate %d -i %s -i %s -c:v libx264 -pix_fmt yuv420p -c:a aac -shortest %s\n", fps,
                 shellQuoted(folder + "/frame_%06d.png").c_str(), shellQuoted(folder + "/audio.wav").c_str(),
                 shellQuoted(folder + "/video.mp4").c_str());
    return ExitDone;
}

} // namespace

std::int64_t captureFrameTime(std::int64_t first, std::int64_t index, int fps)
{
    return first + index * 1000 / fps;
}

std::int64_t captureFrameCount(std::int64_t first, std::int32_t length, int fps)
{
    if (first > length) {
        return 1;
    }
    // The first index whose time exceeds length, found from above and walked back.
    std::int64_t index = ((length - first) * fps) / 1000 + 1;
    while (index > 0 && captureFrameTime(first, index - 1, fps) > length) {
        --index;
    }
    while (captureFrameTime(first, index, fps) <= length) {
        ++index;
    }
    return index + 1;
}

int captureProduction(const RunOptions& options)
{
    std::string error;
    if (!makeDirectories(options.captureDir, &error)) {
        std::fprintf(stderr, "demoplayer: %s\n", error.c_str());
        return ExitFailed;
    }
    RunOptions captureOptions = options;
    captureOptions.noDialog = true;
    captureOptions.windowed = true;
    DemoSystem demo(captureOptions);
    if (!demo.init()) {
        return ExitFailed;
    }
    CaptureSession session(demo, options.captureDir, options.captureFps);
    const int result = session.run();
    demo.shutdown();
    return result;
}
