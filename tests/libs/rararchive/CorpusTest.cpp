// Valid archives cut short and with flipped bits: every extraction must either give back the
// original bytes or fail cleanly. Run under AddressSanitizer this also shows no stray reads or writes.

#include <gtest/gtest.h>

#include <random>

#include "support/ArchiveTestSupport.h"

using namespace rararchive;
using namespace archivetest;

namespace {

struct Sample {
    const char* name;
    std::vector<PackFile> files;
    PackOptions options;
};

std::vector<Sample> samples()
{
    PackOptions solid;
    solid.solid = true;
    solid.encoder.blockBytes = 1500;
    PackOptions multimedia;
    multimedia.encoder.multimedia = true;
    Bytes runs(3000, 'r');
    runs[1000] = 's';
    // A broken header CRC only gets logged, so names one flipped bit apart ("a.txt", "c.txt") could
    // hand one entry's intact data out as the other's: keep the names of a sample far apart.
    return {
        {"plain", {{"words.txt", wordText(4000)}, {"b.bin", randomBytes(300)}, {"runs", runs}}, {}},
        {"solid", {{"words.txt", wordText(2500, 3)}, {"b.bin", randomBytes(800, 4)}, {"more", wordText(2000, 5)}}, solid},
        {"audio", {{"pcm", pcm16(1500, 2)}, {"rgb", smoothChannels(800, 3)}}, multimedia},
    };
}

class Corpus : public ::testing::Test {
protected:
    void expectCleanOutcome(const Bytes& archive, const Sample& sample, const std::string& what)
    {
        writeFile(path_, archive);
        for (const PackFile& file : sample.files) {
            ExtractionResult result = extractEntry(path_, file.name, nullptr);
            if (result.ok) {
                ASSERT_EQ(result.size, file.data.size()) << what << " " << file.name;
                ASSERT_TRUE(std::equal(file.data.begin(), file.data.end(), result.data.get())) << what << " " << file.name;
            } else {
                ASSERT_EQ(result.data, nullptr) << what;
                ASSERT_EQ(result.size, 0u) << what;
                ASSERT_FALSE(result.error.empty()) << what;
            }
        }
    }

    ScratchDir dir_;
    std::string path_ = dir_.file("corpus.rar");
};

TEST_F(Corpus, TruncatedArchivesFailCleanly)
{
    for (const Sample& sample : samples()) {
        Bytes archive = packArchive(sample.files, sample.options).archive;
        std::size_t step = std::max<std::size_t>(1, archive.size() / 100);
        for (std::size_t length = 0; length < archive.size(); length += step)
            expectCleanOutcome(Bytes(archive.begin(), archive.begin() + static_cast<std::ptrdiff_t>(length)), sample,
                               std::string(sample.name) + " cut at " + std::to_string(length));
    }
}

TEST_F(Corpus, FlippedBitsFailCleanlyOrChangeNothing)
{
    std::mt19937 random(2024);
    for (const Sample& sample : samples()) {
        const Bytes archive = packArchive(sample.files, sample.options).archive;
        for (int round = 0; round < 160; ++round) {
            Bytes damaged = archive;
            int flips = 1 + round % 3;
            for (int i = 0; i < flips; ++i)
                damaged[random() % damaged.size()] ^= static_cast<std::uint8_t>(1u << (random() % 8));
            expectCleanOutcome(damaged, sample, std::string(sample.name) + " round " + std::to_string(round));
        }
    }
}

// Headers that claim far more than the file holds.
TEST_F(Corpus, AbsurdSizesFailCleanly)
{
    const Sample sample = samples().front();
    const Bytes archive = packArchive(sample.files, sample.options).archive;
    const std::size_t firstEntry = kMarkerSize + kMainHeaderSize;
    const struct {
        std::size_t field;
        std::uint32_t value;
    } cases[] = {{7, 0xFFFFFFFF}, {11, 0xFFFFFFFF}, {11, 0x7FFFFFFF}, {5, 0xFFFF}, {26, 0xFFFF}};
    for (const auto& c : cases) {
        Bytes damaged = archive;
        if (c.field == 5 || c.field == 26)
            writeLe16(&damaged[firstEntry + c.field], static_cast<std::uint16_t>(c.value));
        else
            writeLe32(&damaged[firstEntry + c.field], c.value);
        expectCleanOutcome(damaged, sample, "field " + std::to_string(c.field));
    }
}

} // namespace
