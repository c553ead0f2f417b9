// The demopack program as users run it.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/ArchiveTestSupport.h"
#include "support/RunProgram.h"

using namespace archivetest;

namespace {

// Fixture: each test gets its own ScratchDir, and `text_` (3000 bytes) and `picture_` (700 bytes)
// are fixed per test so that listed sizes and extracted bytes can be checked against them.
class Demopack : public ::testing::Test {
protected:
    // Runs the built demopack binary from DEMOPLAYER_BINARY_DIR with `args` and returns its exit
    // code and captured stdout and stderr.
    static ProgramResult run(const std::vector<std::string>& args)
    {
        ProgramRun demopack;
        demopack.program = std::filesystem::path(DEMOPLAYER_BINARY_DIR) / "demopack";
        demopack.arguments = args;
        return runProgram(demopack);
    }

    // The directories are created first so that every write lands inside an existing path;
    // empty.bin is zero bytes and must still list as an entry with size 0.
    void makeTree()
    {
        std::filesystem::create_directories(dir_.path() / "prod/data/graphics/sub");
        writeFile(dir_.file("prod/script.txt"), text_);
        writeFile(dir_.file("prod/data/graphics/loading.jpg"), picture_);
        writeFile(dir_.file("prod/data/graphics/sub/empty.bin"), {});
    }

    ScratchDir dir_;
    Bytes text_ = wordText(3000);
    Bytes picture_ = randomBytes(700);
};

TEST_F(Demopack, CreateListAndExtract)
{
    makeTree();
    std::string archive = dir_.file("data.dat");
    // With -C, entry names are relative to prod; naming the directory "data" adds the files
    // beneath it, which the listing shows as data/graphics/...
    ProgramResult created = run({"create", archive, "--solid", "-C", dir_.file("prod"), "data", "script.txt"});
    ASSERT_EQ(created.exitCode, 0) << created.err;

    ProgramResult listed = run({"list", archive});
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    // List lines are tab-separated with the name first and then the size; position 0 means
    // loading.jpg is the first entry.
    EXPECT_EQ(listed.out.find("data/graphics/loading.jpg\t700\t"), 0u) << listed.out;
    // The empty file's whole line is pinned, field by field.
    EXPECT_NE(listed.out.find("\ndata/graphics/sub/empty.bin\t0\t0\t0x30\t20\t0x8080\n"), std::string::npos)
        << listed.out;
    EXPECT_NE(listed.out.find("\nscript.txt\t3000\t"), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("\t0x33\t20\t0x8090\n"), std::string::npos) << listed.out;

    // Lookup ignores case, and with no -o the entry's bytes go to stdout.
    ProgramResult toStdout = run({"extract", archive, "SCRIPT.TXT"});
    ASSERT_EQ(toStdout.exitCode, 0) << toStdout.err;
    EXPECT_EQ(bytesOf(toStdout.out), text_);
    // Backslash separators find the same entry as slashes.
    ProgramResult toFile = run({"extract", archive, "data\\graphics\\loading.jpg", "-o", dir_.file("out.jpg")});
    ASSERT_EQ(toFile.exitCode, 0) << toFile.err;
    EXPECT_EQ(readFile(dir_.file("out.jpg")), picture_);
}

TEST_F(Demopack, FailuresSayWhy)
{
    makeTree();
    std::string archive = dir_.file("data.dat");
    // Script.txt is written after this archive exists, so only the create case that names it sees
    // a second name that differs from script.txt just in case.
    ASSERT_EQ(run({"create", archive, "-C", dir_.file("prod"), "script.txt"}).exitCode, 0);
    writeFile(dir_.file("prod/Script.txt"), text_);
    // Exit code 1 is for failures while working and 2 for bad usage; each message is a substring
    // expected somewhere in stderr.
    const struct {
        std::vector<std::string> args;
        int exitCode;
        std::string message;
    } cases[] = {
        {{"extract", archive, "nope.txt"}, 1, "cannot extract nope.txt from " + archive + ": No entry >nope.txt<"},
        {{"list", dir_.file("prod/script.txt")}, 1, "unknown archive type"},
        {{"create", dir_.file("x.dat"), "-C", dir_.file("prod"), "../prod/script.txt"}, 1, "must not leave it"},
        {{"create", dir_.file("x.dat"), "-C", dir_.file("prod"), "missing.txt"}, 1, "missing.txt"},
        {{"create", dir_.file("x.dat"), "-C", dir_.file("prod"), "script.txt", "Script.txt"}, 1, "the same entry"},
        {{"create", dir_.file("x.dat"), "--fast", "script.txt"}, 2, "unknown option --fast"},
        {{"extract", archive}, 2, "usage:"},
    };
    for (const auto& c : cases) {
        ProgramResult result = run(c.args);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.args[0] << " " << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    }
    // Every create case that targets x.dat fails, so none of them may leave an archive behind.
    EXPECT_FALSE(std::filesystem::exists(dir_.file("x.dat")));
}

} // namespace
