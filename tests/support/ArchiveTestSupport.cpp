/*
 * Support for the archive tests. A global test environment starts the library's debug log in a
 * private temporary directory before any test runs and deletes that directory afterwards, so each
 * LogCapture reads a log of its own. Seeded generators make text, random bytes, smooth byte
 * channels and 16-bit PCM that come out the same on every run. FlatStream writes blocks whose
 * tables give every symbol of a table the same code length, so each token goes out as its plain
 * number in a fixed width. archiveWithPacked wraps such a stream in a one-entry archive whose size
 * and CRC come from the expected output.
 */
#include "support/ArchiveTestSupport.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>

#include "libs/rararchive/Crc32.h"
#include "libs/rararchive/DebugLog.h"
#include "libs/rararchive/HuffmanEncoder.h"
#include "libs/rararchive/RarCodes.h"

using namespace rararchive;

namespace archivetest {
namespace {

// The debug log goes nowhere until it is started: start it in a directory of our own.
class PrivateTempDir : public ::testing::Environment {
public:
    void SetUp() override
    {
        // mkdtemp fills in the X's in place, so the pattern must be a writable array and not a
        // string literal.
        char pattern[] = "/tmp/test_rararchive.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        // A fatal assertion here stops the whole test program before any test runs, instead of
        // letting tests run against a log that never started.
        ASSERT_TRUE(DebugLog::startIn(dir_));
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

private:
    std::string dir_;
};

// Registration happens during static initialization, before main runs the tests, and gtest takes
// ownership of the environment object.
[[maybe_unused]] ::testing::Environment* const privateTempDir =
    ::testing::AddGlobalTestEnvironment(new PrivateTempDir);

// Each width is the fewest bits that can number every symbol of its table: 2^8 = 256 is less than
// 298, and 2^9 = 512 covers them. The same holds for 2^6 = 64 ≥ 48, 2^5 = 32 ≥ 28 and 2^9 ≥ 257.
constexpr unsigned kFlatMainLength = 9;     // 298 symbols
constexpr unsigned kFlatDistanceLength = 6; // 48 symbols
constexpr unsigned kFlatRepeatLength = 5;   // 28 symbols
constexpr unsigned kFlatAudioLength = 9;    // 257 symbols

template <std::size_t N>
std::size_t codeFor(const std::array<ValueCode, N>& codes, std::uint32_t value)
{
    // Scans down from the last code to the first whose base does not exceed value, so the bases
    // must rise with the index and codes[0].base must be at most value. With bases 0, 2, 4 and
    // value 3, it stops at index 1.
    std::size_t code = N - 1;
    while (codes[code].base > value)
        --code;
    return code;
}

} // namespace

ScratchDir::ScratchDir()
{
    char pattern[] = "/tmp/rararchive_scratch.XXXXXX";
    // A constructor cannot use ASSERT, which needs a void function, so a failure here throws
    // instead.
    if (mkdtemp(pattern) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

ScratchDir::~ScratchDir()
{
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void writeFile(const std::string& path, std::span<const std::uint8_t> bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open or write fails the test and names the path.
    ASSERT_TRUE(out.good()) << path;
}

Bytes readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as empty Bytes.
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes bytesOf(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

Bytes wordText(std::size_t size, unsigned seed)
{
    static const char* const words[] = {"the ", "demo ", "player ", "reads ", "its ", "archive ", "data.dat ",
                                        "texture ", "effect ", "\n", "music ", "loading ", "fades ", "blur "};
    std::mt19937 random(seed);
    Bytes text;
    // Whole words are appended until the text reaches size, and resize then cuts the last word, so
    // the result is exactly size bytes. Size 0 gives an empty text.
    while (text.size() < size) {
        const char* word = words[random() % std::size(words)];
        text.insert(text.end(), word, word + std::strlen(word));
    }
    text.resize(size);
    return text;
}

Bytes randomBytes(std::size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    Bytes bytes(size);
    for (std::uint8_t& b : bytes)
        b = static_cast<std::uint8_t>(random());
    return bytes;
}

Bytes smoothChannels(std::size_t frames, unsigned channels, unsigned seed)
{
    std::mt19937 random(seed);
    Bytes bytes;
    for (std::size_t i = 0; i < frames; ++i)
        for (unsigned c = 0; c < channels; ++c)
            bytes.push_back(static_cast<std::uint8_t>(128 + 100 * std::sin(0.02 * i * (c + 1) + c) + random() % 3));
    return bytes;
}

Bytes pcm16(std::size_t frames, unsigned channels, unsigned seed)
{
    std::mt19937 random(seed);
    Bytes bytes;
    for (std::size_t i = 0; i < frames; ++i) {
        for (unsigned c = 0; c < channels; ++c) {
            double t = static_cast<double>(i);
            double wave = 6000 * std::sin(t * 0.011 * (c + 1)) + 2500 * std::sin(t * 0.047) + 900 * std::sin(t * 0.19);
            // The three amplitudes add up to 9400, and with noise from -8 to 8 every sample stays
            // far inside the int16 range.
            auto sample = static_cast<std::int16_t>(wave + static_cast<int>(random() % 17) - 8);
            bytes.push_back(static_cast<std::uint8_t>(sample & 0xFF));
            bytes.push_back(static_cast<std::uint8_t>((sample >> 8) & 0xFF));
        }
    }
    return bytes;
}

LogCapture::LogCapture()
{
    std::error_code ignored;
    std::string path = DebugLog::path();
    // The error_code overload of file_size returns (uintmax_t)-1 on failure, which the next line
    // turns into 0. A log that never started also starts at 0.
    start_ = path.empty() ? 0 : std::filesystem::file_size(path, ignored);
    if (start_ == static_cast<std::uintmax_t>(-1))
        start_ = 0;
}

std::string LogCapture::text() const
{
    Bytes all = readFile(DebugLog::path());
    // If the log is now shorter than start_ or missing, the result is an empty string.
    return start_ < all.size() ? std::string(all.begin() + static_cast<std::ptrdiff_t>(start_), all.end()) : "";
}

PackResult pack(const std::vector<PackFile>& files, PackOptions options)
{
    // EXPECT rather than ASSERT, so a failed pack still returns its result for the caller to
    // inspect.
    PackResult result = packArchive(files, options);
    EXPECT_TRUE(result.ok) << result.error;
    return result;
}

void FlatStream::tables(std::uint32_t header, unsigned headerBits, std::size_t count)
{
    out_.put(header, headerBits);
    std::vector<std::uint8_t> lengths(count);
    for (std::size_t i = 0; i < count; ++i) {
        if (audio_)
            lengths[i] = kFlatAudioLength;
        else
            lengths[i] = i < kMainSymbols                     ? kFlatMainLength
                         : i < kMainSymbols + kDistanceSymbols ? kFlatDistanceLength
                                                               : kFlatRepeatLength;
    }
    std::vector<std::uint8_t> zeros(count, 0);
    LengthsCoding(lengths, zeros).write(out_);
}

void FlatStream::lzTables()
{
    audio_ = false;
    // An LZ block's header is two zero bits.
    tables(0, 2, kLzTableSize);
}

void FlatStream::audioTables(unsigned channels)
{
    audio_ = true;
    // The audio header takes four bits: bit 3 set, with channels − 1 in the low three bits. For
    // example, 2 channels gives 0b1001 = 9, so channels must be 1 to 8. The table holds
    // kAudioSymbols for each channel.
    tables((1u << 3) | (channels - 1), 4, kAudioSymbols * channels);
}

void FlatStream::switchToLz()
{
    // The switch symbol is written in the current mode's width, which is 9 bits for both LZ main
    // symbols and audio symbols.
    out_.put(audio_ ? kAudioTableSwitch : kLzTableSwitch, kFlatMainLength);
    lzTables();
}

void FlatStream::switchToAudio(unsigned channels)
{
    out_.put(audio_ ? kAudioTableSwitch : kLzTableSwitch, kFlatMainLength);
    audioTables(channels);
}

void FlatStream::literal(std::uint8_t value)
{
    out_.put(value, kFlatMainLength);
}

void FlatStream::match(std::uint32_t length, std::uint32_t distance)
{
    // The length is stored as an offset past its base and the distance bonus. The code's extra
    // bits then carry what remains above the chosen code's base: with base 8 and 2 extra bits, the
    // value 10 writes that code followed by 2.
    std::uint32_t lengthValue = length - kMatchLengthBase - matchLengthBonus(distance);
    std::size_t lengthCode = codeFor(kLengthCodes, lengthValue);
    out_.put(static_cast<std::uint32_t>(kFirstLengthCode + lengthCode), kFlatMainLength);
    out_.put(lengthValue - kLengthCodes[lengthCode].base, kLengthCodes[lengthCode].extraBits);
    // Distances are stored minus one, so distance 1 is value 0.
    std::size_t distanceCode = codeFor(kDistanceCodes, distance - 1);
    out_.put(static_cast<std::uint32_t>(distanceCode), kFlatDistanceLength);
    out_.put(distance - 1 - kDistanceCodes[distanceCode].base, kDistanceCodes[distanceCode].extraBits);
}

void FlatStream::delta(std::uint8_t value)
{
    out_.put(value, kFlatAudioLength);
}

Bytes archiveWithPacked(const std::string& name, std::span<const std::uint8_t> packed,
                        std::span<const std::uint8_t> expected)
{
    ArchiveBuilder builder(false);
    FileHeader header;
    header.name = name;
    header.method = kNormalMethod;
    header.unpackedSize = static_cast<std::uint32_t>(expected.size());
    header.dataCrc = Crc32::of(expected);
    builder.addFile(header, packed);
    return builder.take();
}

} // namespace archivetest
