// Clock quality on SDL's dummy audio driver: plays a tune for 10 s, reads
// getTime at 60 Hz as the main loop would, and prints how even the steps are.
// Usage: bench_music_clock [tune.ogg|tune.mp3] [seconds]

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "media/MusicPlayer.h"

namespace {

using Clock = std::chrono::steady_clock;

// Builds the path from this source file's location at compile time, two folders up, so the default
// tune is found only where the source tree still sits at that path.
std::string defaultTune() {
    return (std::filesystem::path(__FILE__).parent_path().parent_path() / "tests/platform/data/tone.ogg").string();
}

// Tallies from one sampling run; sampleAt60Hz fills every field and main prints each one once.
struct Figures {
    int samples = 0;
    int repeats = 0;
    int repeatsAfterAFullFrame = 0; // not a late wake-up sampling twice in a row
    int backwards = 0;
    double worstAgainstMeasured = 0.0; // |clock step - measured wall step|
    double worstAgainstNominal = 0.0;  // |clock step - 1000/60|
    double worstWallStepMs = 0.0;
    double clockMinusWallMs = 0.0;
};

double millisecondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Starts playback, then reads the player's clock once per 1/60 s tick and compares each step with
// the wall time that passed; with 10 s the loop takes 600 samples.
Figures sampleAt60Hz(MusicPlayer& player, double seconds) {
    // duration_cast truncates, so on a nanosecond clock a frame is 16,666,666 ns and the ticks run
    // very slightly faster than exact 60 Hz.
    const auto frame = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / 60.0));
    Figures figures;
    player.play();
    const Clock::time_point start = Clock::now();
    Clock::time_point previousWall = start;
    std::uint32_t previous = player.getTime();
    for (Clock::time_point next = start + frame; next - start <= std::chrono::duration<double>(seconds);
         next += frame) {
        // Sleeping to an absolute deadline keeps one late wake-up from pushing every later sample
        // back.
        std::this_thread::sleep_until(next);
        const std::uint32_t now = player.getTime();
        const Clock::time_point wall = Clock::now();
        const double wallStep = millisecondsBetween(previousWall, wall);
        // Taken as doubles so a backward step comes out negative instead of wrapping round the
        // unsigned range.
        const double clockStep = static_cast<double>(now) - static_cast<double>(previous);
        figures.samples += 1;
        figures.repeats += now == previous ? 1 : 0;
        // A repeat after at least a full frame of wall time means the clock stood still, not
        // merely that two reads landed close together.
        figures.repeatsAfterAFullFrame += now == previous && wallStep >= 1000.0 / 60.0 ? 1 : 0;
        figures.backwards += now < previous ? 1 : 0;
        figures.worstAgainstMeasured = std::max(figures.worstAgainstMeasured, std::abs(clockStep - wallStep));
        figures.worstAgainstNominal = std::max(figures.worstAgainstNominal, std::abs(clockStep - 1000.0 / 60.0));
        figures.worstWallStepMs = std::max(figures.worstWallStepMs, wallStep);
        // Overwritten on each sample, so only the last sample's clock-minus-wall offset survives
        // to be printed.
        figures.clockMinusWallMs = now - millisecondsBetween(start, wall);
        previous = now;
        previousWall = wall;
    }
    return figures;
}

} // namespace

int main(int argc, char** argv) {
    const std::string path = argc > 1 ? argv[1] : defaultTune();
    const double seconds = argc > 2 ? std::atof(argv[2]) : 10.0;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return 1;
    }
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};

    // Set before the player is built and opened so SDL picks the dummy driver; the last argument
    // replaces any value already in the environment.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    MusicPlayer player;
    // Judged by the name's ending alone, without a dot, so any path ending in those letters counts
    // as a stream.
    const bool isStream = path.ends_with("mp3") || path.ends_with("ogg");
    // An open error or a missing audio device ends the run with exit 1 before any sampling.
    if (!player.open(bytes.data(), isStream, bytes.size()) || !player.hasAudioDevice()) {
        std::fprintf(stderr, "cannot play %s on the dummy driver: %s\n", path.c_str(), player.openError().c_str());
        return 1;
    }
    const Figures figures = sampleAt60Hz(player, seconds);
    player.close();

    std::printf("tune: %s, %.1f s at 60 Hz on SDL's dummy driver\n", path.c_str(), seconds);
    std::printf("samples:                         %d\n", figures.samples);
    std::printf("repeated values:                 %d\n", figures.repeats);
    std::printf("  of them a full frame apart:    %d\n", figures.repeatsAfterAFullFrame);
    std::printf("backward steps:                  %d\n", figures.backwards);
    std::printf("largest |step - measured wall|:  %.3f ms\n", figures.worstAgainstMeasured);
    std::printf("largest |step - 16.667 ms|:      %.3f ms\n", figures.worstAgainstNominal);
    std::printf("longest measured wall step:      %.3f ms\n", figures.worstWallStepMs);
    std::printf("clock - wall at the end:         %.3f ms\n", figures.clockMinusWallMs);
    return 0;
}
