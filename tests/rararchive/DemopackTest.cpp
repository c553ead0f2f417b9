// The demopack program as users run it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>

#include "ArchiveTestSupport.h"

extern char** environ;

using namespace archivetest;

namespace {

struct ProgramRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

class Demopack : public ::testing::Test {
protected:
    ProgramRun run(const std::vector<std::string>& args)
    {
        std::string program = std::string(DEMOPLAYER_BINARY_DIR) + "/demopack";
        std::vector<char*> argv{program.data()};
        std::vector<std::string> copies = args;
        for (std::string& arg : copies)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        std::string outPath = dir_.file("stdout"), errPath = dir_.file("stderr");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t pid = 0;
        ProgramRun result;
        if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
            int status = 0;
            waitpid(pid, &status, 0);
            result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        Bytes out = readFile(outPath), err = readFile(errPath);
        result.out.assign(out.begin(), out.end());
        result.err.assign(err.begin(), err.end());
        return result;
    }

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
    ProgramRun created = run({"create", archive, "--solid", "-C", dir_.file("prod"), "data", "script.txt"});
    ASSERT_EQ(created.exitCode, 0) << created.err;

    ProgramRun listed = run({"list", archive});
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    EXPECT_EQ(listed.out.find("data/graphics/loading.jpg\t700\t"), 0u) << listed.out;
    EXPECT_NE(listed.out.find("\ndata/graphics/sub/empty.bin\t0\t0\t0x30\t20\t0x8080\n"), std::string::npos)
        << listed.out;
    EXPECT_NE(listed.out.find("\nscript.txt\t3000\t"), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("\t0x33\t20\t0x8090\n"), std::string::npos) << listed.out;

    ProgramRun toStdout = run({"extract", archive, "SCRIPT.TXT"});
    ASSERT_EQ(toStdout.exitCode, 0) << toStdout.err;
    EXPECT_EQ(bytesOf(toStdout.out), text_);
    ProgramRun toFile = run({"extract", archive, "data\\graphics\\loading.jpg", "-o", dir_.file("out.jpg")});
    ASSERT_EQ(toFile.exitCode, 0) << toFile.err;
    EXPECT_EQ(readFile(dir_.file("out.jpg")), picture_);
}

TEST_F(Demopack, FailuresSayWhy)
{
    makeTree();
    std::string archive = dir_.file("data.dat");
    ASSERT_EQ(run({"create", archive, "-C", dir_.file("prod"), "script.txt"}).exitCode, 0);
    writeFile(dir_.file("prod/Script.txt"), text_);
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
        ProgramRun result = run(c.args);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.args[0] << " " << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    }
    EXPECT_FALSE(std::filesystem::exists(dir_.file("x.dat")));
}

} // namespace
