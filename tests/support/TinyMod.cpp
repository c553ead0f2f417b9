/*
 * Builds a four-channel "M.K." module in memory whose one pattern plays a 32-byte square-wave
 * sample on its first row and breaks after row `rows`, so tests get a tune of known length. Sample
 * 1 holds the square wave and the other 30 headers are empty. The pattern always holds 64 rows of
 * cells; only the break decides where playback stops.
 */
#include "support/TinyMod.h"

#include <array>
#include <cstdint>
#include <stdexcept>

namespace music_test {
namespace {

constexpr int titleBytes = 20;
constexpr int sampleHeaderBytes = 30;
constexpr int sampleSlots = 31;
constexpr int orderSlots = 128;
constexpr int channels = 4;
constexpr int rowsPerPattern = 64;
constexpr int cellBytes = 4;
constexpr int squareBytes = 32;
constexpr int periodC3 = 214;

void putWord(std::vector<unsigned char>& out, std::uint16_t value) {
    out.push_back(static_cast<unsigned char>(value >> 8));
    out.push_back(static_cast<unsigned char>(value & 0xFF));
}

void putSampleHeader(std::vector<unsigned char>& out, int lengthBytes) {
    out.resize(out.size() + 22, 0); // name
    // Lengths are stored in 2-byte words, so 32 bytes give 16; an empty sample gets a loop length
    // of 1, the no-loop value.
    const auto words = static_cast<std::uint16_t>(lengthBytes / 2);
    putWord(out, words);
    out.push_back(0);  // finetune
    out.push_back(64); // volume
    putWord(out, 0);   // loop start
    putWord(out, words > 0 ? words : 1);
}

using Cell = std::array<unsigned char, cellBytes>;

// Splits the sample number's two nibbles around the 12-bit period; e.g. note(1, 214, 0xF, s) gives
// the bytes 0x00, 0xD6, 0x1F, s.
Cell note(int sample, int period, int effect, int parameter) {
    return {static_cast<unsigned char>((sample & 0xF0) | ((period >> 8) & 0x0F)),
            static_cast<unsigned char>(period & 0xFF),
            static_cast<unsigned char>(((sample & 0x0F) << 4) | effect),
            static_cast<unsigned char>(parameter)};
}

} // namespace

std::vector<unsigned char> makeTinyMod(int rows) {
    if (rows < 1 || rows > rowsPerPattern) {
        throw std::invalid_argument("a tiny module has 1 to 64 rows");
    }
    std::vector<unsigned char> out;
    // The whole module at once: growing from the title's few bytes trips GCC 12's bounds
    // analysis at -O3.
    out.reserve(titleBytes + sampleSlots * sampleHeaderBytes + 2 + orderSlots + 4 +
                rowsPerPattern * channels * cellBytes + squareBytes);
    out.resize(titleBytes, 0);
    putSampleHeader(out, squareBytes);
    for (int slot = 1; slot < sampleSlots; ++slot) {
        putSampleHeader(out, 0);
    }
    out.push_back(1);   // song length: one order
    out.push_back(127); // restart byte, unused
    out.insert(out.end(), orderSlots, 0);
    for (char c : {'M', '.', 'K', '.'}) {
        out.push_back(static_cast<unsigned char>(c));
    }

    std::vector<Cell> pattern(rowsPerPattern * channels, Cell{});
    constexpr int setSpeed = 0xF;
    constexpr int patternBreak = 0xD;
    pattern[0] = note(1, periodC3, setSpeed, tinyModSpeed);
    // The break sits in channel 2 of the last row so that with rows == 1 it does not replace
    // channel 1's note; e.g. rows 4 puts it at cell 13.
    pattern[(rows - 1) * channels + 1] = note(0, 0, patternBreak, 0);
    for (const Cell& cell : pattern) {
        out.insert(out.end(), cell.begin(), cell.end());
    }

    for (int i = 0; i < squareBytes; ++i) {
        // -100 is stored as byte 156, its two's-complement form.
        out.push_back(static_cast<unsigned char>(i < squareBytes / 2 ? 100 : -100));
    }
    return out;
}

} // namespace music_test
