// Archives made by packArchive must extract to exactly what went in, in every shape the packer makes.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>

#include "support/ArchiveTestSupport.h"

using namespace rararchive;
using namespace archivetest;

namespace {

// Pairs the packer's result with the listing read back from the written archive, so a case's
// expect callback can check both the statistics and the headers; listing stays empty until the
// archive has been written and listed.
struct Packed {
    PackResult result;
    ListResult listing;
};

// One parameter of the suite. The files factory runs only inside the test body, so large inputs
// are built when a case runs rather than while kCases is initialised.
struct RoundTripCase {
    const char* name;
    std::function<std::vector<PackFile>()> files;
    PackOptions options;
    // What this case is about, checked on the packer's statistics and the archive's headers.
    std::function<void(const Packed&)> expect;
};

// GoogleTest finds this overload through the parameter type and uses it to describe a failing
// case; it appends only the options that differ from their defaults.
void PrintTo(const RoundTripCase& c, std::ostream* out)
{
    *out << c.name << (c.options.solid ? ", solid" : "") << (c.options.store ? ", stored" : "")
         << (c.options.encoder.multimedia ? ", multimedia" : "");
    // Compared with a default-constructed EncoderOptions, so only smallBlocks adds text, giving ",
    // blocks of 2048 bytes".
    if (c.options.encoder.blockBytes != EncoderOptions{}.blockBytes) {
        *out << ", blocks of " << c.options.encoder.blockBytes << " bytes";
    }
}

PackOptions solid()
{
    PackOptions options;
    options.solid = true;
    return options;
}

// Non-solid by default; only SolidTextAndSound passes true.
PackOptions multimedia(bool solidArchive = false)
{
    PackOptions options;
    options.solid = solidArchive;
    options.encoder.multimedia = true;
    return options;
}

// Small blocks force frequent table changes: TableSwitches packs 40000 bytes of text this way and
// expects at least 15 new or reused tables.
PackOptions smallBlocks()
{
    PackOptions options;
    options.encoder.blockBytes = 2048;
    return options;
}

PackOptions storeOnly()
{
    PackOptions options;
    options.store = true;
    return options;
}

// Single-entry cases put their data under one fixed name, so their checks look at entry 0.
std::vector<PackFile> one(Bytes data)
{
    return {{"data/file.bin", std::move(data)}};
}

// Random data of 300 KB three times, text in between: the second copy lies beyond the 1 MiB
// window, the third can be copied from the second, and the window wraps.
Bytes beyondWindow()
{
    Bytes block = randomBytes(300 * 1024, 7);
    Bytes data = block;
    // The text is what pushes the second copy away from the first: the copy starts at 300 + 900 =
    // 1200 KiB, past the 1024 KiB window, and the whole input is 1800 KiB.
    Bytes text = wordText(900 * 1024);
    data.insert(data.end(), text.begin(), text.end());
    data.insert(data.end(), block.begin(), block.end());
    data.insert(data.end(), block.begin(), block.end());
    return data;
}

// 200000 'x' bytes with a 'y' at every 997th index (0, 997, … 199400), 201 in all, leaving runs of
// 996 'x'; LongRuns asks for fewer than 2000 packed bytes.
Bytes longRuns()
{
    Bytes data(200000, 'x');
    for (std::size_t i = 0; i < data.size(); i += 997)
        data[i] = 'y';
    return data;
}

std::vector<PackFile> manyFiles()
{
    std::vector<PackFile> files;
    for (int i = 0; i < 40; ++i) {
        // Empty where i % 7 == 0 (0, 7, 14, 21, 28, 35: six files), random where i % 5 == 0 among
        // the rest (5, 10, 15, 20, 25, 30), text otherwise; seeds and sizes vary with i so no two
        // files are alike.
        Bytes data = i % 7 == 0 ? Bytes{} : i % 5 == 0 ? randomBytes(700 + i, i) : wordText(300 + 97 * i, i);
        files.push_back({"data/many/file" + std::to_string(i) + ".txt", std::move(data)});
    }
    return files;
}

// Text and 16-bit PCM alternate, with both stereo and mono sound, so a solid multimedia archive
// has to switch between LZ and audio tables.
std::vector<PackFile> textAndSound()
{
    return {{"script.txt", wordText(20000)},
            {"data/music.raw", pcm16(30000, 2)},
            {"data/notes.txt", wordText(15000, 9)},
            {"data/mono.raw", pcm16(20000, 1, 5)}};
}

unsigned methodOf(const Packed& packed, std::size_t entry)
{
    // at() makes a listing shorter than expected throw, which fails the test instead of reading
    // past the entries.
    return packed.listing.entries.at(entry).method;
}

void expectStored(const Packed& packed)
{
    // The index is streamed into the failure message so the entry that was not stored can be
    // identified.
    for (std::size_t i = 0; i < packed.listing.entries.size(); ++i)
        EXPECT_EQ(methodOf(packed, i), kStoredMethod) << i;
}

void expectCompressedBelow(const Packed& packed, double ratio)
{
    // Only the first entry is checked; with Text, 100000 bytes and a ratio of 0.4 must pack to
    // fewer than 40000.
    const FileHeader& entry = packed.listing.entries.at(0);
    EXPECT_EQ(entry.method, kNormalMethod);
    EXPECT_LT(entry.packedSize, entry.unpackedSize * ratio);
}

// audioTables is indexed by channel count, so for 3 channels slot 3 must be at least 1, and no LZ
// table may appear for smooth channel data.
std::function<void(const Packed&)> expectAudioChannels(unsigned channels)
{
    return [channels](const Packed& packed) {
        EXPECT_GE(packed.result.stats.audioTables[channels], 1u);
        EXPECT_EQ(packed.result.stats.lzTables, 0u);
    };
}

const RoundTripCase kCases[] = {
    {"Empty", [] { return one({}); }, {}, expectStored},
    {"OneByte", [] { return one({0x5A}); }, {}, expectStored},
    {"Text", [] { return one(wordText(100000)); }, {}, [](const Packed& p) { expectCompressedBelow(p, 0.4); }},
    {"RandomBytesAreStored", [] { return one(randomBytes(50000)); }, {}, expectStored},
    {"BeyondTheWindow", [] { return one(beyondWindow()); }, {},
     [](const Packed& p) { expectCompressedBelow(p, 0.6); }},
    {"LongRuns", [] { return one(longRuns()); }, {}, [](const Packed& p) { expectCompressedBelow(p, 0.01); }},
    {"TableSwitches", [] { return one(wordText(40000)); }, smallBlocks(),
     [](const Packed& p) { EXPECT_GE(p.result.stats.lzTables + p.result.stats.reusedTables, 15u); }},
    {"SolidManyFiles", manyFiles, solid(),
     [](const Packed& p) {
         // The solid stream must change tables at least once at the end of an entry.
         EXPECT_GE(p.result.stats.entryEndSwitches, 1u);
         unsigned solidEntries = 0;
         for (const FileHeader& entry : p.listing.entries)
             solidEntries += (entry.flags & kSolidEntryFlag) ? 1 : 0;
         // Entry 0 is empty, so file1 is the first one packed; the six empty files are those with
         // i % 7 == 0.
         EXPECT_EQ(solidEntries, 40u - 6u - 1u); // all but the empty (stored) ones and the first packed one
     }},
    {"Multimedia1Channel", [] { return one(smoothChannels(40000, 1)); }, multimedia(), expectAudioChannels(1)},
    {"Multimedia2Channels", [] { return one(smoothChannels(30000, 2)); }, multimedia(), expectAudioChannels(2)},
    {"Multimedia3Channels", [] { return one(smoothChannels(20000, 3)); }, multimedia(), expectAudioChannels(3)},
    {"Multimedia4Channels", [] { return one(smoothChannels(20000, 4)); }, multimedia(), expectAudioChannels(4)},
    {"SolidTextAndSound", textAndSound, multimedia(true),
     [](const Packed& p) {
         EXPECT_GE(p.result.stats.lzTables, 1u);
         // The stereo and mono sound entries are expected to produce at least two audio tables
         // between them.
         EXPECT_GE(p.result.stats.audioTables[1] + p.result.stats.audioTables[2] + p.result.stats.audioTables[4], 2u);
     }},
    // Noise is searched only here and there; text after it must be searched fully again.
    {"SolidTextAfterNoise",
     [] { return std::vector<PackFile>{{"noise.bin", randomBytes(300 * 1024, 12)}, {"text.txt", wordText(200000)}}; },
     solid(),
     [](const Packed& p) {
         // Entry 1 is the 200000 bytes of text, which must pack to fewer than 50000.
         const FileHeader& text = p.listing.entries.at(1);
         EXPECT_LT(text.packedSize, text.unpackedSize * 0.25);
     }},
    {"StoreOnly", [] { return std::vector<PackFile>{{"a.txt", wordText(5000)}, {"b/c.txt", wordText(100)}}; },
     storeOnly(), expectStored},
};

class RoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(RoundTrip, EveryEntryExtractsAsPacked)
{
    const RoundTripCase& c = GetParam();
    std::vector<PackFile> files = c.files();
    ScratchDir dir;
    std::string archive = dir.file("data.dat");
    // listing starts empty and is filled only after the archive bytes are on disk, because
    // listArchive reads from the file.
    Packed packed{pack(files, c.options), {}};
    writeFile(archive, packed.result.archive);
    packed.listing = listArchive(archive);
    ASSERT_TRUE(packed.listing.ok) << packed.listing.error;
    // Both asserts stop the test before the expectations index entries that might not exist.
    ASSERT_EQ(packed.listing.entries.size(), files.size());

    for (const PackFile& file : files) {
        ExtractionResult result = extractEntry(archive, file.name, nullptr);
        ASSERT_TRUE(result.ok) << file.name << ": " << result.error;
        // Sizes are compared first because std::equal reads file.data.size() bytes from
        // result.data and would overrun a shorter buffer.
        ASSERT_EQ(result.size, file.data.size()) << file.name;
        EXPECT_TRUE(std::equal(file.data.begin(), file.data.end(), result.data.get())) << file.name;
    }
    // Case-specific checks run only after every entry has round-tripped.
    c.expect(packed);
}

// Tests are named after the case, e.g. Shapes/RoundTrip.EveryEntryExtractsAsPacked/Text, so case
// names must stay valid identifiers.
INSTANTIATE_TEST_SUITE_P(Shapes, RoundTrip, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The tables for the second entry travel at the end of the first; a reader that ignored them would
// decode the random bytes with the text's tables.
TEST(SolidStream, EntryAfterATableSwitchAtTheEndOfThePreviousOne)
{
    Bytes text = wordText(6000);
    Bytes binary = randomBytes(3000, 11);
    binary.insert(binary.end(), binary.begin(), binary.begin() + 2000); // compressible, other symbols
    PackResult packed = pack({{"a.txt", text}, {"b.bin", binary}}, solid());
    // Asserting exactly one switch ensures the archive really has the shape the test is about
    // before extraction is checked.
    ASSERT_EQ(packed.stats.entryEndSwitches, 1u);
    ScratchDir dir;
    writeFile(dir.file("s.rar"), packed.archive);
    // Only the second entry is requested, so the reader has to decode through a.txt and pick up
    // the tables stored at its end.
    ExtractionResult result = extractEntry(dir.file("s.rar"), "b.bin", nullptr);
    ASSERT_TRUE(result.ok) << result.error;
    ASSERT_EQ(result.size, binary.size());
    EXPECT_TRUE(std::equal(binary.begin(), binary.end(), result.data.get()));
}

TEST(PackArchive, RefusesWhatTheFormatCannotHold)
{
    // Each name is paired with a fragment that the packer's error message must contain; 260
    // characters is one more than the stated limit.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "without a name"},
        {std::string(260, 'n'), "longer than 259"},
    };
    for (const auto& [name, message] : cases) {
        // packArchive is called directly, so the refusal shows up as ok being false with an error
        // text to inspect.
        PackResult result = packArchive(std::vector<PackFile>{{name, bytesOf("x")}}, {});
        EXPECT_FALSE(result.ok);
        EXPECT_NE(result.error.find(message), std::string::npos) << result.error;
    }
}

} // namespace

namespace {

// The progress demopack draws its bar from: never backwards, ending at the bytes that were packed.
TEST(Progress, CountsUpToTheBytesPacked)
{
    const std::vector<PackFile> files = {
        {"a.txt", wordText(150000, 1)}, {"empty", {}}, {"b.bin", randomBytes(70000, 2)}, {"c.txt", wordText(9000, 3)}};
    // The empty entry adds nothing, so the total is the sum of the three non-empty sizes, 229000.
    const std::uint64_t total = 150000 + 70000 + 9000;
    for (bool solidArchive : {false, true}) {
        SCOPED_TRACE(solidArchive ? "solid" : "non-solid");
        PackOptions options;
        options.solid = solidArchive;
        std::vector<std::uint64_t> reported;
        options.progress = [&](std::uint64_t done, std::uint64_t all) {
            EXPECT_EQ(all, total);
            reported.push_back(done);
        };
        pack(files, options);
        // Checked first because back() on an empty vector would be undefined.
        ASSERT_FALSE(reported.empty());
        // is_sorted accepts equal neighbours, so repeated reports pass; only a decrease fails.
        EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));
        EXPECT_EQ(reported.back(), total);
    }
}

} // namespace
