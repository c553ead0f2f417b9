#pragma once

// Sample data for the archive benchmarks: text, images and 16-bit PCM that behave like a demo's data.

#include <algorithm>
#include <ctime>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace rarbench {

using Bytes = std::vector<std::uint8_t>;

inline Bytes text(std::size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<std::string> words;
    for (int i = 0; i < 2000; ++i) {
        std::string word;
        int length = 2 + static_cast<int>(random() % 8);
        for (int c = 0; c < length; ++c)
            word += static_cast<char>('a' + random() % 26);
        words.push_back(word);
    }
    Bytes out;
    std::exponential_distribution<double> rank(0.01); // a few words are common, most are rare
    while (out.size() < size) {
        const std::string& word = words[static_cast<std::size_t>(rank(random)) % words.size()];
        out.insert(out.end(), word.begin(), word.end());
        out.push_back(random() % 12 == 0 ? '\n' : ' ');
    }
    out.resize(size);
    return out;
}

// An uncompressed 24-bit TGA: gradients, a few discs and a little noise, like a rendered picture.
inline Bytes image(int width, int height, unsigned seed)
{
    std::mt19937 random(seed);
    Bytes out(18, 0);
    out[2] = 2; // uncompressed true colour
    out[12] = static_cast<std::uint8_t>(width & 0xFF);
    out[13] = static_cast<std::uint8_t>(width >> 8);
    out[14] = static_cast<std::uint8_t>(height & 0xFF);
    out[15] = static_cast<std::uint8_t>(height >> 8);
    out[16] = 24;
    double cx = random() % width, cy = random() % height, radius = 20 + random() % 60;
    double phase = (random() % 100) / 10.0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            bool inside = std::hypot(x - cx, y - cy) < radius;
            for (int c = 0; c < 3; ++c) {
                double v = 128 + 90 * std::sin(0.02 * x * (c + 1) + phase) * std::cos(0.015 * y + c);
                if (inside)
                    v = 255 - v / 2;
                v += static_cast<int>(random() % 7) - 3;
                out.push_back(static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0)));
            }
        }
    }
    return out;
}

// A 16-bit stereo WAV: a few tones with slow vibrato plus quiet noise.
inline Bytes wav(std::size_t frames, unsigned seed)
{
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0.0, 60.0);
    Bytes out;
    out.reserve(44 + frames * 4);
    // Byte by byte: GCC 12 at -O3 flags inserting a list into an empty vector (-Wstringop-overflow).
    auto putTag = [&](const char* tag) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<std::uint8_t>(tag[i]));
    };
    auto put32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    auto put16 = [&](std::uint16_t v) {
        out.push_back(static_cast<std::uint8_t>(v));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    std::uint32_t dataBytes = static_cast<std::uint32_t>(frames * 4);
    putTag("RIFF");
    put32(36 + dataBytes);
    putTag("WAVE");
    putTag("fmt ");
    put32(16);
    put16(1);
    put16(2);
    put32(44100);
    put32(44100 * 4);
    put16(4);
    put16(16);
    putTag("data");
    put32(dataBytes);
    const double tones[] = {220.0, 277.18, 329.63, 440.0};
    for (std::size_t i = 0; i < frames; ++i) {
        double t = static_cast<double>(i) / 44100.0;
        double mix = 0;
        for (double tone : tones)
            mix += 2500 * std::sin(2 * M_PI * tone * t * (1 + 0.002 * std::sin(2 * M_PI * 5 * t)));
        for (int c = 0; c < 2; ++c)
            put16(static_cast<std::uint16_t>(static_cast<std::int16_t>(mix * (c ? 0.8 : 1.0) + noise(random))));
    }
    return out;
}

// Machine code as a compiler lays it out: a small vocabulary of instruction patterns with varying
// registers, immediates and relative call targets, so that it packs about as well as a library.
inline Bytes machineCode(std::size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<Bytes> patterns;
    for (int i = 0; i < 300; ++i) {
        Bytes pattern(2 + random() % 6);
        for (std::uint8_t& b : pattern)
            b = static_cast<std::uint8_t>(random() % 4 == 0 ? random() : 0x40 + random() % 0x50);
        patterns.push_back(pattern);
    }
    std::geometric_distribution<int> rank(0.02);
    Bytes out;
    out.reserve(size + 16);
    while (out.size() < size) {
        const Bytes& pattern = patterns[static_cast<std::size_t>(rank(random)) % patterns.size()];
        out.insert(out.end(), pattern.begin(), pattern.end());
        if (random() % 3 == 0) // an operand nothing else repeats: displacement or call target
            for (int i = 0; i < 4; ++i)
                out.push_back(static_cast<std::uint8_t>(i < 2 || random() % 4 == 0 ? random() : 0));
    }
    out.resize(size);
    return out;
}

// Already compressed data (JPEG, Ogg): nothing to gain.
inline Bytes noise(std::size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    Bytes out(size);
    for (std::uint8_t& b : out)
        b = static_cast<std::uint8_t>(random());
    return out;
}

struct SampleFile {
    std::string name;
    Bytes data;
};

// About 32 MB the way a production's data folder mixes them: documentation, pictures, code, music
// and already compressed media. The same every run.
inline std::vector<SampleFile> mixedData()
{
    std::vector<SampleFile> files;
    std::size_t total = 0;
    for (unsigned i = 0; total < (32u << 20); ++i) {
        Bytes data;
        switch (i % 5) {
        case 0: data = text(1 << 20, i); break;
        case 1: data = image(640, 480, i); break;
        case 2: data = machineCode(1 << 20, i); break;
        case 3: data = wav(44100 * 4, i); break;
        default: data = noise(600 << 10, i); break;
        }
        total += data.size();
        files.push_back({"data/file" + std::to_string(i), std::move(data)});
    }
    return files;
}

// Processor time of this process (all its threads): the machine these run on is shared, and wall
// time says as much about the neighbours as about the code.
class Stopwatch {
public:
    double seconds() const { return now() - start_; }

private:
    static double now()
    {
        timespec time{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &time);
        return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) * 1e-9;
    }

    double start_ = now();
};

} // namespace rarbench
