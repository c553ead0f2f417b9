#pragma once

#include <vector>

namespace music_test {

constexpr int tinyModSpeed = 6;       // ticks a row
constexpr double tinyModTickMs = 20;  // at the default 125 BPM

// A four-channel ProTracker module: one looping square-wave note held for
// `rows` rows, then a pattern break that ends (or loops) the song.
std::vector<unsigned char> makeTinyMod(int rows);

inline double tinyModDurationMs(int rows) {
    return rows * tinyModSpeed * tinyModTickMs;
}

} // namespace music_test
