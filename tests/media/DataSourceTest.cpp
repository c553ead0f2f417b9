/*
 * These tests check the data loader: readDataFile and DataSource return a file's bytes either from
 * the folder or from data.dat, or else fail with a reason. Each test runs in a fresh TempDirectory
 * made current by WorkingDirectory, so relative paths such as data.dat refer to that directory.
 * Loose-file tests pass false as readDataFile's second argument, and archive tests pass true and
 * write data.dat with rararchive::packArchive or copy a fixture. DataSource is built with the
 * paths a load plans to request, and optionally with loose files first, then serves read() calls
 * in any order.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "libs/rararchive/ArchiveWriter.h"

#include "media/DataSource.h"
#include "support/TempDirectory.h"

namespace fs = std::filesystem;

namespace {

std::string contentOf(const DataFile& file)
{
    // Copies exactly size bytes, so embedded NUL bytes survive the comparison.
    return std::string(reinterpret_cast<const char*>(file.data()), file.size);
}

class DataSourceTest : public ::testing::Test {
protected:
    TempDirectory folder;
    // Declared after folder so the directory exists before it becomes the working directory.
    WorkingDirectory inFolder{folder.path()};
};

TEST_F(DataSourceTest, ReadsWholeFilesFromTheDirectory)
{
    // The length argument is needed: built from the literal alone, the string would stop at the
    // NUL and hold only "a".
    const std::string binary("a\0b\r\n\xff", 6);
    writeFileText("data/graphics/x.bin", binary);
    writeFileText("empty", "");
    std::string reason;
    const auto file = readDataFile("data/graphics/x.bin", false, &reason);
    ASSERT_TRUE(file) << reason;
    EXPECT_EQ(contentOf(*file), binary);
    const auto empty = readDataFile("empty", false, &reason);
    ASSERT_TRUE(empty) << reason;
    EXPECT_EQ(empty->size, 0u);
}

// Model texture paths are built with a backslash, as scripts written on Windows are.
TEST_F(DataSourceTest, BackslashesSeparateFoldersUnlessAFileHasThatExactName)
{
    writeFileText("data/scene/floor.png", "in the folder");
    writeFileText("data/scene/wall.png", "in the folder");
    // A file whose own name contains a backslash, next to the real data/scene/wall.png: the exact
    // name wins, while floor.png has no such twin and resolves through the folder.
    writeFileText("data/scene\\wall.png", "named with a backslash");
    const struct {
        const char* path;
        const char* content;
    } cases[] = {{"data\\scene\\floor.png", "in the folder"},
                 {"data/scene\\floor.png", "in the folder"},
                 {"data/scene\\wall.png", "named with a backslash"}};
    for (const auto& item : cases) {
        std::string reason;
        const auto file = readDataFile(item.path, false, &reason);
        ASSERT_TRUE(file) << item.path << ": " << reason;
        EXPECT_EQ(contentOf(*file), item.content) << item.path;
    }
    std::string reason;
    // A missing file reached through a backslash still reports the system's reason.
    EXPECT_FALSE(readDataFile("data/scene\\missing.png", false, &reason));
    EXPECT_NE(reason.find("No such file or directory"), std::string::npos) << reason;
}

TEST_F(DataSourceTest, SaysWhyAFileCannotBeRead)
{
    fs::create_directories("folder");
    const struct {
        const char* path;
        const char* reason;
    } cases[] = {{"missing.jpg", "No such file or directory"}, {"folder", "not a regular file"}, {"", "No such file"}};
    for (const auto& item : cases) {
        std::string reason;
        EXPECT_FALSE(readDataFile(item.path, false, &reason)) << item.path;
        EXPECT_NE(reason.find(item.reason), std::string::npos) << item.path << ": " << reason;
    }
}

// Opening a FIFO for reading waits for a writer that never comes: the alarm ends a test that
// blocks instead of letting it hang the suite.
TEST_F(DataSourceTest, SpecialFilesAreRefusedWithoutBlocking)
{
    // The FIFO named data.dat also checks that archiveAvailable does not block on it and reports
    // no archive.
    ASSERT_EQ(::mkfifo("tune.ogg", 0600), 0);
    ASSERT_EQ(::mkfifo("data.dat", 0600), 0);
    const struct {
        const char* path;
        const char* reason;
    } cases[] = {{"tune.ogg", "not a regular file but a FIFO"}, {"/dev/zero", "not a regular file but a device"}};
    ::alarm(10);
    for (const auto& item : cases) {
        std::string reason;
        EXPECT_FALSE(readDataFile(item.path, false, &reason)) << item.path;
        EXPECT_NE(reason.find(item.reason), std::string::npos) << item.path << ": " << reason;
    }
    EXPECT_FALSE(archiveAvailable());
    ::alarm(0);
}

TEST_F(DataSourceTest, TheArchiveIsUsedWhenDataDatOpens)
{
    EXPECT_FALSE(archiveAvailable());
    // An empty data.dat is enough: the check is whether the file opens, not whether it holds a
    // valid archive.
    writeFileText("data.dat", "");
    EXPECT_TRUE(archiveAvailable());
}

// Entries are looked up through the archive reader, in an archive made by the original packer.
TEST_F(DataSourceTest, ReadsEntriesFromTheArchive)
{
    const fs::path fixtures = fs::path(DEMOPLAYER_FIXTURES_DIR) / "rar";
    // The fixture directory comes from a build definition; without the fixture the test is skipped
    // rather than failed.
    if (!fs::exists(fixtures / "rar202-comment-nopsw.rar")) {
        GTEST_SKIP() << "no archive fixtures in " << fixtures;
    }
    fs::copy_file(fixtures / "rar202-comment-nopsw.rar", "data.dat");
    std::string reason;
    const auto entry = readDataFile("FILE1.TXT", true, &reason);
    ASSERT_TRUE(entry) << reason;
    EXPECT_EQ(contentOf(*entry), readFileText(fixtures / "rar202-comment-nopsw.FILE1.TXT"));
    EXPECT_FALSE(readDataFile("FILE3.TXT", true, &reason));
    // The failure reason names data.dat so it is clear where the lookup happened.
    EXPECT_NE(reason.find("data.dat"), std::string::npos) << reason;
}

// A load asks for its files in its own order, which need not be the archive's; repeats and
// files it did not plan for still come from a solid archive.
TEST_F(DataSourceTest, ALoadReadsEveryFileOfASolidArchiveInAnyOrder)
{
    std::vector<rararchive::PackFile> files;
    for (const char* name : {"data/a.png", "data/b.png", "data/c.png", "music/tune.ogg"}) {
        // Each file holds its name, a space, and 3000 copies of name[5]: 'a' for data/a.png and
        // '/' for music/tune.ogg, so every entry's content differs.
        const std::string text = std::string(name) + " " + std::string(3000, name[5]);
        files.push_back({name, std::vector<std::uint8_t>(text.begin(), text.end())});
    }
    rararchive::PackOptions options;
    options.solid = true;
    const rararchive::PackResult packed = rararchive::packArchive(files, options);
    ASSERT_TRUE(packed.ok) << packed.error;
    std::ofstream("data.dat", std::ios::binary)
        .write(reinterpret_cast<const char*>(packed.archive.data()), static_cast<std::streamsize>(packed.archive.size()));

    ::DataSource source(true, {"data/c.png", "data/a.png", "music/tune.ogg", "data/a.png"});
    // data/b.png was never planned and data/a.png is asked for twice, yet both must still come
    // from the solid archive.
    for (const char* path : {"data/c.png", "data/a.png", "music/tune.ogg", "data/a.png", "data/b.png"}) {
        std::string reason;
        const auto file = source.read(path, &reason);
        ASSERT_TRUE(file) << path << ": " << reason;
        EXPECT_EQ(contentOf(*file), std::string(path) + " " + std::string(3000, path[5])) << path;
    }
    std::string reason;
    EXPECT_FALSE(source.read("data/missing.png", &reason));
    // The reason is the common first line followed by the archive reader's own message.
    EXPECT_EQ(reason, "no such entry in data.dat, or it cannot be unpacked\nNo entry >data/missing.png< in the archive.");
}

// The line every refusal gave is kept; the archive's reason follows on one line of its own.
TEST_F(DataSourceTest, ADamagedEntrySaysWhatIsWrongWithIt)
{
    const std::string text(3000, 'c');
    rararchive::PackOptions options;
    const std::vector<rararchive::PackFile> files{{"data/c.png", std::vector<std::uint8_t>(text.begin(), text.end())}};
    const rararchive::PackResult packed = rararchive::packArchive(files, options);
    ASSERT_TRUE(packed.ok) << packed.error;
    std::vector<std::uint8_t> archive = packed.archive;
    // Changes one byte near the end of the archive; the test depends only on the resulting read
    // failing.
    archive[archive.size() - 10] ^= 0x10;
    std::ofstream("data.dat", std::ios::binary)
        .write(reinterpret_cast<const char*>(archive.data()), static_cast<std::streamsize>(archive.size()));

    std::string reason;
    EXPECT_FALSE(readDataFile("data/c.png", true, &reason));
    EXPECT_EQ(reason.rfind("no such entry in data.dat, or it cannot be unpacked\n", 0), 0u) << reason;
    EXPECT_NE(reason.find(">data/c.png<"), std::string::npos) << reason;
    // One newline means exactly two lines: the common one and the archive's reason.
    EXPECT_EQ(std::count(reason.begin(), reason.end(), '\n'), 1) << reason;
}

} // namespace

namespace {

// Packs with default, non-solid options; the ASSERT returns only from this helper, so a packing
// failure is recorded and the calling test goes on.
void packDataDat(const std::vector<std::pair<std::string, std::string>>& entries)
{
    std::vector<rararchive::PackFile> files;
    for (const auto& [name, text] : entries) {
        files.push_back({name, std::vector<std::uint8_t>(text.begin(), text.end())});
    }
    const rararchive::PackResult packed = rararchive::packArchive(files, {});
    ASSERT_TRUE(packed.ok) << packed.error;
    std::ofstream("data.dat", std::ios::binary)
        .write(reinterpret_cast<const char*>(packed.archive.data()), static_cast<std::streamsize>(packed.archive.size()));
}

// A --watch session reads the folder first; a plain load keeps to data.dat when it is there.
TEST_F(DataSourceTest, LooseFilesWinOverDataDatOnlyWhenAskedTo)
{
    // The archived floor entry's name contains a literal backslash, while the loose floor file
    // sits in the data/scene folder; both must answer the same path.
    packDataDat({{"data/sky.png", "archived sky"}, {"data/scene\\floor.png", "archived floor"},
                 {"data/only.png", "archived only"}});
    writeFileText("data/sky.png", "loose sky");
    writeFileText("data/scene/floor.png", "loose floor");
    const struct {
        bool looseFirst;
        const char* path;
        const char* content;
    } cases[] = {{true, "data/sky.png", "loose sky"},           {true, "data/scene\\floor.png", "loose floor"},
                 {true, "data/only.png", "archived only"},      {false, "data/sky.png", "archived sky"},
                 {false, "data/scene\\floor.png", "archived floor"}};
    for (const auto& item : cases) {
        ::DataSource source(true, {"data/sky.png", "data/scene\\floor.png", "data/only.png"}, item.looseFirst);
        std::string reason;
        const auto file = source.read(item.path, &reason);
        ASSERT_TRUE(file) << item.path << ": " << reason;
        EXPECT_EQ(contentOf(*file), item.content) << item.path << (item.looseFirst ? " loose first" : "");
    }
}

// Loose first looks for data.dat anew each time: added or removed, it counts from then on.
TEST_F(DataSourceTest, LooseFirstFollowsDataDatComingAndGoing)
{
    std::string reason;
    // With neither data.dat nor a loose file, the read fails.
    EXPECT_FALSE(::DataSource(true, {}, true).read("data/only.png", &reason));
    packDataDat({{"data/only.png", "archived only"}});
    const auto archived = ::DataSource(false, {}, true).read("data/only.png", &reason);
    ASSERT_TRUE(archived) << reason;
    EXPECT_EQ(contentOf(*archived), "archived only");
    fs::remove("data.dat");
    writeFileText("data/only.png", "loose only");
    // data.dat was removed after it had served a read, so this source must find the loose file
    // instead.
    const auto loose = ::DataSource(true, {"data/only.png"}, true).read("data/only.png", &reason);
    ASSERT_TRUE(loose) << reason;
    EXPECT_EQ(contentOf(*loose), "loose only");
}

} // namespace
