// Whether two players draw the same pictures: two captures of one production (folders of
// frame_NNNNNN.png with frames.txt, as --capture OUTDIR writes them) compared frame by frame.
//   bench_player_pictures OLD_FOLDER NEW_FOLDER [MEAN_LIMIT [SHARE_LIMIT [THRESHOLD]]]
//
// A frame passes when the mean of |old - new| over all pixels and the three channels is at most
// MEAN_LIMIT (default 1.0) and at most SHARE_LIMIT percent (default 1) of its pixels have a
// channel off by more than THRESHOLD levels (default 16). Printed: every frame over a limit,
// the worst frames by each figure, the frame counts and PASS or FAIL.
// Exit 0 on PASS, 1 on FAIL, 2 on a usage or read error.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <utility>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "media/ImageFiles.h"

namespace fs = std::filesystem;

namespace {

// How many frames each worst-by list prints at most.
constexpr std::size_t WorstShown = 5;

// Defaults match the usage text: mean 1.0, 1 percent, 16 levels.
struct Limits {
    double mean = 1.0;
    double sharePercent = 1.0;
    int threshold = 16;
};

// A frame folder that cannot be read, or a limit that cannot be parsed.
struct BadInput : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One capture folder: frame indices found by name, kept sorted by the set, plus optional times
// from frames.txt.
struct Capture {
    std::string folder;
    std::set<std::int64_t> frames;
    std::map<std::int64_t, std::int64_t> timesMs; // empty without frames.txt
};

// Both figures for one compared frame; sharePercent is already scaled to 0–100.
struct FrameDifference {
    std::int64_t index = 0;
    double mean = 0;
    double sharePercent = 0;
};

// Zero-pads to six digits; a larger index simply prints more digits, e.g. 1234567 gives
// frame_1234567.png.
std::string frameFile(const std::string& folder, std::int64_t index)
{
    char name[32];
    std::snprintf(name, sizeof name, "frame_%06lld.png", static_cast<long long>(index));
    return (fs::path(folder) / name).string();
}

// The index of frame_NNNNNN.png (six digits or more, as the capture numbers them).
std::optional<std::int64_t> frameIndexOf(const std::string& name)
{
    const std::string prefix = "frame_";
    const std::string suffix = ".png";
    // The shortest accepted name is 16 characters, "frame_" plus six digits plus ".png".
    if (name.size() < prefix.size() + 6 + suffix.size() || name.rfind(prefix, 0) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
        return std::nullopt;
    }
    const std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    // At most 18 digits keeps stoll inside the signed 64-bit range; extra zero padding is
    // accepted, so frame_0000042.png and frame_000042.png both give 42 and count once.
    if (digits.size() > 18 || digits.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    return std::stoll(digits);
}

// Throws BadInput when the folder cannot be opened or holds no frame file, so main exits 2 instead
// of comparing nothing.
std::set<std::int64_t> listFrames(const std::string& folder)
{
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    if (error) {
        throw BadInput("cannot read the folder " + folder + ": " + error.message());
    }
    std::set<std::int64_t> frames;
    for (const fs::directory_entry& entry : entries) {
        if (const auto index = frameIndexOf(entry.path().filename().string())) {
            frames.insert(*index);
        }
    }
    if (frames.empty()) {
        throw BadInput("no frame_NNNNNN.png in " + folder);
    }
    return frames;
}

// frames.txt: "INDEX TIME_MS" a line. Missing is fine; malformed is not.
std::map<std::int64_t, std::int64_t> readFrameTimes(const std::string& folder)
{
    const fs::path file = fs::path(folder) / "frames.txt";
    std::map<std::int64_t, std::int64_t> times;
    std::error_code ignored;
    // The error code is ignored on purpose: a file that cannot even be checked counts as absent
    // and gives an empty map.
    if (!fs::exists(file, ignored)) {
        return times;
    }
    std::ifstream in(file);
    if (!in) {
        throw BadInput("cannot read " + file.string());
    }
    std::string line;
    // Blank lines are counted too, so the line number in an error matches the file.
    for (int number = 1; std::getline(in, line); ++number) {
        std::istringstream fields(line);
        std::int64_t index = 0;
        std::int64_t time = 0;
        std::string rest;
        if (line.empty()) {
            continue;
        }
        // Exactly two integers per line; a third token, or a non-number, throws. A repeated index
        // keeps the later time.
        if (!(fields >> index >> time) || fields >> rest) {
            throw BadInput(file.string() + " line " + std::to_string(number) + ": expected INDEX TIME_MS, not '" +
                           line + "'");
        }
        times[index] = time;
    }
    return times;
}

Capture readCapture(const std::string& folder)
{
    return {folder, listFrames(folder), readFrameTimes(folder)};
}

// Turns readPng's error text into BadInput, which ends the whole run with exit 2.
RgbImage readFrame(const std::string& file)
{
    std::string error;
    std::optional<RgbImage> image = readPng(file, &error);
    if (!image) {
        throw BadInput(error);
    }
    return std::move(*image);
}

// Sums |a - b| over every channel and counts pixels whose largest channel difference exceeds
// threshold. The caller has checked that both images have the same size. Two pixels differing by
// (0,0,0) and (30,0,3) with threshold 16 give total 33, mean 33/6 = 5.5, and one pixel of two off,
// 50%.
FrameDifference compare(std::int64_t index, const RgbImage& a, const RgbImage& b, int threshold)
{
    std::uint64_t total = 0;
    std::uint64_t offPixels = 0;
    // Walks whole RGB triples only; a trailing partial triple is skipped.
    for (std::size_t at = 0; at + 2 < a.pixels.size(); at += 3) {
        int largest = 0;
        for (std::size_t channel = at; channel < at + 3; ++channel) {
            const int difference = std::abs(int(a.pixels[channel]) - int(b.pixels[channel]));
            total += static_cast<std::uint64_t>(difference);
            largest = std::max(largest, difference);
        }
        offPixels += largest > threshold ? 1 : 0;
    }
    // A zero-sized image yields zeros rather than dividing by zero.
    const double pixels = double(a.width) * a.height;
    return {index, pixels > 0 ? double(total) / (pixels * 3) : 0, pixels > 0 ? 100.0 * double(offPixels) / pixels : 0};
}

std::string frameLabel(std::int64_t index, const std::map<std::int64_t, std::int64_t>& timesMs)
{
    std::string label = "frame " + std::to_string(index);
    if (const auto time = timesMs.find(index); time != timesMs.end()) {
        label += " (" + std::to_string(time->second) + " ms)";
    }
    return label;
}

std::string figures(const FrameDifference& frame)
{
    char text[96];
    std::snprintf(text, sizeof text, "mean %.3f, %.3f%% of pixels off", frame.mean, frame.sharePercent);
    return text;
}

// Strictly greater, so a frame exactly at a limit still passes.
bool overLimit(const FrameDifference& frame, const Limits& limits)
{
    return frame.mean > limits.mean || frame.sharePercent > limits.sharePercent;
}

// Takes the frames by value, so sorting never reorders the caller's list; partial_sort orders only
// the first shown entries.
template <typename Figure>
void printWorst(const char* title, std::vector<FrameDifference> frames, Figure figure,
                const std::map<std::int64_t, std::int64_t>& timesMs)
{
    const std::size_t shown = std::min(WorstShown, frames.size());
    std::partial_sort(frames.begin(), frames.begin() + static_cast<std::ptrdiff_t>(shown), frames.end(),
                      [&](const FrameDifference& a, const FrameDifference& b) {
                          // Equal figures fall back to the lower index, which keeps the printed
                          // order the same from run to run.
                          return figure(a) != figure(b) ? figure(a) > figure(b) : a.index < b.index;
                      });
    std::printf("worst by %s:\n", title);
    for (std::size_t i = 0; i < shown; ++i) {
        std::printf("  %s: %s\n", frameLabel(frames[i].index, timesMs).c_str(), figures(frames[i]).c_str());
    }
}

// set_intersection needs sorted input, which the std::set members give.
std::vector<std::int64_t> framesInBoth(const Capture& old, const Capture& fresh)
{
    std::vector<std::int64_t> both;
    std::set_intersection(old.frames.begin(), old.frames.end(), fresh.frames.begin(), fresh.frames.end(),
                          std::back_inserter(both));
    return both;
}

// Every frame both captures hold; a frame of another size counts as failed.
bool compareCaptures(const Capture& old, const Capture& fresh, const Limits& limits)
{
    // Frame times come from the old capture, or from the new one when the old has no frames.txt.
    const auto& timesMs = old.timesMs.empty() ? fresh.timesMs : old.timesMs;
    const std::vector<std::int64_t> both = framesInBoth(old, fresh);
    std::vector<FrameDifference> compared;
    std::size_t failed = 0;
    for (const std::int64_t index : both) {
        const RgbImage a = readFrame(frameFile(old.folder, index));
        const RgbImage b = readFrame(frameFile(fresh.folder, index));
        // A size mismatch counts as failed but stays out of compared, so it never appears in the
        // worst-by lists.
        if (a.width != b.width || a.height != b.height) {
            std::printf("%s: sizes differ, %dx%d against %dx%d\n", frameLabel(index, timesMs).c_str(), a.width,
                        a.height, b.width, b.height);
            ++failed;
            continue;
        }
        compared.push_back(compare(index, a, b, limits.threshold));
        if (overLimit(compared.back(), limits)) {
            std::printf("%s: %s\n", frameLabel(index, timesMs).c_str(), figures(compared.back()).c_str());
            ++failed;
        }
    }
    printWorst("mean", compared, [](const FrameDifference& f) { return f.mean; }, timesMs);
    printWorst("share", compared, [](const FrameDifference& f) { return f.sharePercent; }, timesMs);
    std::printf("frames: %zu in %s, %zu in %s, %zu in both, %zu of them failed\n", old.frames.size(),
                old.folder.c_str(), fresh.frames.size(), fresh.folder.c_str(), both.size(), failed);
    // Frames present in exactly one capture: old 100, new 98, both 97 gives 100 + 98 - 194 = 4. It
    // cannot underflow because both is at most either count.
    const std::size_t unmatched = old.frames.size() + fresh.frames.size() - 2 * both.size();
    if (unmatched > 0) {
        std::printf("frame counts differ: %zu in only one of the captures\n", unmatched);
    }
    // PASS needs every shared frame within limits and the two frame sets identical.
    return failed == 0 && unmatched == 0;
}

double limitValue(const char* text, const char* name, int highest)
{
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    // strtod must use the whole text; the negated range test also rejects NaN, and empty text
    // fails because end equals text.
    if (end == text || *end != '\0' || !(value >= 0 && value <= highest)) {
        throw BadInput(std::string(name) + " must be a number from 0 to " + std::to_string(highest) + ", not '" +
                       text + "'");
    }
    return value;
}

// The limits are positional: SHARE_LIMIT can be given only after MEAN_LIMIT, and THRESHOLD only
// after both.
Limits readLimits(int argc, char** argv)
{
    Limits limits;
    if (argc > 3) {
        limits.mean = limitValue(argv[3], "MEAN_LIMIT", 255);
    }
    if (argc > 4) {
        limits.sharePercent = limitValue(argv[4], "SHARE_LIMIT", 100);
    }
    if (argc > 5) {
        const double threshold = limitValue(argv[5], "THRESHOLD", 255);
        // "16.0" is accepted as 16, while "16.5" is rejected.
        if (threshold != static_cast<int>(threshold)) {
            throw BadInput(std::string("THRESHOLD must be a whole number of levels, not '") + argv[5] + "'");
        }
        limits.threshold = static_cast<int>(threshold);
    }
    return limits;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || argc > 6) {
        std::fprintf(stderr, "usage: %s OLD_FOLDER NEW_FOLDER [MEAN_LIMIT [SHARE_LIMIT [THRESHOLD]]]\n"
                             "  (defaults 1.0, 1 percent, 16 levels)\n",
                     argv[0]);
        return 2;
    }
    try {
        // Limits are parsed before either folder is read, so a bad limit is reported without
        // touching the disk.
        const Limits limits = readLimits(argc, argv);
        const Capture old = readCapture(argv[1]);
        const Capture fresh = readCapture(argv[2]);
        std::printf("limits: mean %.3f, %.3f%% of pixels off by more than %d\n", limits.mean, limits.sharePercent,
                    limits.threshold);
        const bool pass = compareCaptures(old, fresh, limits);
        std::printf("%s\n", pass ? "PASS" : "FAIL");
        return pass ? 0 : 1;
    } catch (const BadInput& error) {
        std::fprintf(stderr, "bench_player_pictures: %s\n", error.what());
        return 2;
    }
}
