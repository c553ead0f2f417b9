#include <gtest/gtest.h>

#include <string>

#include "media/DataSource.h"
#include "support/TempDirectory.h"

namespace fs = std::filesystem;

namespace {

std::string contentOf(const DataFile& file)
{
    return std::string(reinterpret_cast<const char*>(file.data()), file.size);
}

class DataSource : public ::testing::Test {
protected:
    TempDirectory folder;
    WorkingDirectory inFolder{folder.path()};
};

TEST_F(DataSource, ReadsWholeFilesFromTheDirectory)
{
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
TEST_F(DataSource, BackslashesSeparateFoldersUnlessAFileHasThatExactName)
{
    writeFileText("data/scene/floor.png", "in the folder");
    writeFileText("data/scene/wall.png", "in the folder");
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
    EXPECT_FALSE(readDataFile("data/scene\\missing.png", false, &reason));
    EXPECT_NE(reason.find("No such file or directory"), std::string::npos) << reason;
}

TEST_F(DataSource, SaysWhyAFileCannotBeRead)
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

TEST_F(DataSource, TheArchiveIsUsedWhenDataDatOpens)
{
    EXPECT_FALSE(archiveAvailable());
    writeFileText("data.dat", "");
    EXPECT_TRUE(archiveAvailable());
}

// Entries are looked up through the archive reader, in an archive made by the original packer.
TEST_F(DataSource, ReadsEntriesFromTheArchive)
{
    const fs::path fixtures = fs::path(DEMOPLAYER_FIXTURES_DIR) / "rar";
    if (!fs::exists(fixtures / "rar202-comment-nopsw.rar")) {
        GTEST_SKIP() << "no archive fixtures in " << fixtures;
    }
    fs::copy_file(fixtures / "rar202-comment-nopsw.rar", "data.dat");
    std::string reason;
    const auto entry = readDataFile("FILE1.TXT", true, &reason);
    ASSERT_TRUE(entry) << reason;
    EXPECT_EQ(contentOf(*entry), readFileText(fixtures / "rar202-comment-nopsw.FILE1.TXT"));
    EXPECT_FALSE(readDataFile("FILE3.TXT", true, &reason));
    EXPECT_NE(reason.find("data.dat"), std::string::npos) << reason;
}

} // namespace
