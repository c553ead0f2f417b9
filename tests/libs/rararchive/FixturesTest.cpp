// Archives made by the original RAR 2.x packer, when the shared fixtures are there.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <ostream>
#include <string>

#include "support/ArchiveTestSupport.h"

using namespace rararchive;
using namespace archivetest;

namespace {

// The fixtures are optional: each test below skips when this folder does not exist.
const std::filesystem::path kFixtures = std::filesystem::path(DEMOPLAYER_FIXTURES_DIR) / "rar";

// The archive file, the entry name inside it, and the file holding that entry's expected bytes,
// all relative to kFixtures.
struct FixtureEntry {
    const char* archive;
    const char* entry;
    const char* expected;
};

// One parameterised test instance per row; one archive may appear in several rows with different
// entries.
const FixtureEntry kEntries[] = {
    {"rar2-unix-owner.rar", "file.txt", "rar2-unix-owner.file.txt"},
    {"rar202-comment-nopsw.rar", "FILE1.TXT", "rar202-comment-nopsw.FILE1.TXT"},
    {"rar202-comment-nopsw.rar", "file2.txt", "rar202-comment-nopsw.FILE2.TXT"},
    {"BoatModernEnglish-regular-unpack20.rar", "BoatModernEnglish.wav", "BoatModernEnglish.wav"},
    {"BoatModernEnglish-regular-unpack20.rar", "LICENSE.txt", "BoatModernEnglish.LICENSE.txt"},
};

// googletest finds this overload by argument-dependent lookup and uses it to name the parameter in
// failure messages instead of dumping its bytes.
void PrintTo(const FixtureEntry& e, std::ostream* out)
{
    *out << e.archive << ": " << e.entry;
}

// The archive and entry in the letters and digits a test name may hold.
std::string entryName(const FixtureEntry& e)
{
    std::string name = std::string(e.archive) + "_" + e.entry;
    // Each character that is not a letter or digit becomes '_': "rar2-unix-owner.rar" and
    // "file.txt" give "rar2_unix_owner_rar_file_txt". The unsigned char parameter keeps bytes
    // above 127 from reaching isalnum as negative values.
    std::replace_if(name.begin(), name.end(), [](unsigned char c) { return std::isalnum(c) == 0; }, '_');
    return name;
}

class OriginalPackerArchives : public ::testing::TestWithParam<FixtureEntry> {
protected:
    void SetUp() override
    {
        // A missing fixture folder skips the test rather than failing it.
        if (!std::filesystem::is_directory(kFixtures))
            GTEST_SKIP() << kFixtures << " is not there";
    }
};

TEST_P(OriginalPackerArchives, ExtractToTheExpectedFiles)
{
    const FixtureEntry& e = GetParam();
    ExtractionResult result = extractEntry((kFixtures / e.archive).string(), e.entry, nullptr);
    ASSERT_TRUE(result.ok) << result.error;
    Bytes expected = readFile((kFixtures / e.expected).string());
    // Sizes are compared first so that std::equal never reads past result.data.
    ASSERT_EQ(result.size, expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), result.data.get()));
}

// The lambda turns each row into the instance's test name.
INSTANTIATE_TEST_SUITE_P(Fixtures, OriginalPackerArchives, ::testing::ValuesIn(kEntries),
                         [](const auto& info) { return entryName(info.param); });

TEST(OriginalPackerSubBlock, StopsTheSearchForAnEntryBehindIt)
{
    if (!std::filesystem::is_directory(kFixtures))
        GTEST_SKIP() << kFixtures << " is not there";
    ExtractionResult result = extractEntry((kFixtures / "rar2-unix-owner.rar").string(), "missing.txt", nullptr);
    EXPECT_FALSE(result.ok);
    // "missing.txt" is not in the archive. The walk stops at the sub-block, and the second line
    // gives that block's offset.
    EXPECT_EQ(result.error, "Sorry, sub-headers not supported.\nA sub-block at offset 77 comes before the entry was found.");
}

} // namespace
