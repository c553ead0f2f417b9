// What `cmake --install` puts where packagers expect it, and manual pages that keep up with --help.

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "support/RunProgram.h"
#include "support/TempDirectory.h"

namespace fs = std::filesystem;

namespace {

// Fixture shared by every test below: the install runs once per suite, and each test then inspects
// the same prefix or runs programs from it.
class Installed : public ::testing::Test {
protected:
    // Runs once before the suite's first test: `cmake --install` copies the build tree's install
    // set into a fresh temporary prefix. The result is only stored here, so that SetUp reports a
    // failed install in every test with its output.
    static void SetUpTestSuite()
    {
        prefix = new TempDirectory;
        ProgramRun install;
        install.program = DEMOPLAYER_CMAKE_COMMAND;
        install.arguments = {"--install", DEMOPLAYER_BINARY_DIR, "--prefix", prefix->path().string()};
        installResult = new ProgramResult(runProgram(install));
    }
    // Runs after the suite's last test and deletes both objects that SetUpTestSuite allocated.
    static void TearDownTestSuite()
    {
        delete installResult;
        delete prefix;
    }
    // A failed install stops each test at once and prints the install's stdout and stderr, instead
    // of piling up missing-file failures.
    void SetUp() override { ASSERT_EQ(installResult->exitCode, 0) << installResult->out << installResult->err; }

    // Starts prefix/bin/<program> with one argument, so the installed copy is tested rather than
    // the build tree's. DISPLAY is given as std::nullopt rather than a string value.
    static ProgramResult runInstalled(const std::string& program, const std::string& argument)
    {
        ProgramRun run;
        run.program = prefix->path() / "bin" / program;
        run.arguments = {argument};
        run.environment["DISPLAY"] = std::nullopt;
        return runProgram(run);
    }

    // Static because SetUpTestSuite is static and all tests share one install. Both are owned here
    // and are null until the suite starts.
    static TempDirectory* prefix;
    static ProgramResult* installResult;
};

TempDirectory* Installed::prefix = nullptr;
ProgramResult* Installed::installResult = nullptr;

// The options a text names: "--word-word" and "-x".
std::set<std::string> optionsNamedIn(const std::string& text)
{
    // Group 1 demands the start of the text, whitespace, '[' or '|' before the dash, so hyphens
    // inside words are not taken. Group 2 is the option: one or two dashes, a letter, then
    // lowercase letters and dashes. For example, "[-v|--verbose]" yields "-v", then "--verbose"
    // from the '|' that the first match left.
    static const std::regex option(R"((^|[\s\[|])(--?[a-zA-Z][a-z-]*))");
    std::set<std::string> found;
    // The set drops repeats, so an option named in several places counts once.
    for (auto it = std::sregex_iterator(text.begin(), text.end(), option); it != std::sregex_iterator(); ++it)
        found.insert((*it)[2]);
    return found;
}

// A manual page as the reader sees its words: groff's "\-" is a plain hyphen.
std::string manualWords(const fs::path& page)
{
    // In groff source "--help" is written "\-\-help". After this replacement, plain find() and
    // optionsNamedIn see the same option names as in --help.
    return std::regex_replace(readFileText(page), std::regex(R"(\\-)"), "-");
}

TEST_F(Installed, ProgramsManualsAndReferenceLandInTheirFolders)
{
    for (const char* file : {"bin/demoplayer", "bin/demopack", "share/man/man1/demoplayer.1",
                             "share/man/man1/demopack.1", "share/doc/demoplayer/script-reference.md"})
        EXPECT_TRUE(fs::is_regular_file(prefix->path() / file)) << file;
    EXPECT_EQ(readFileText(prefix->path() / "share/doc/demoplayer/script-reference.md"),
              readFileText(fs::path(DEMOPLAYER_SOURCE_DIR) / "docs/script-reference.md"));
}

// Every picture the reference shows is beside it, and the example it is written around is where
// it says an install puts it.
TEST_F(Installed, ReferenceHasItsPicturesAndTheExample)
{
    const fs::path docs = prefix->path() / "share/doc/demoplayer";
    const std::string reference = readFileText(docs / "script-reference.md");
    // Markdown image syntax ![alt](target). Group 1 is the target up to the first ')', taken
    // relative to the docs folder, so "![x](img/a.png)" must be docs/img/a.png.
    static const std::regex picture(R"(!\[[^\]]*\]\(([^)]+)\))");
    int pictures = 0;
    for (auto it = std::sregex_iterator(reference.begin(), reference.end(), picture); it != std::sregex_iterator();
         ++it, ++pictures)
        EXPECT_TRUE(fs::is_regular_file(docs / (*it)[1].str())) << (*it)[1];
    // With no pictures the loop above would pass without checking anything.
    EXPECT_GE(pictures, 1);
    EXPECT_NE(reference.find("share/doc/demoplayer/examples/glasswake/"), std::string::npos);
    for (const char* file : {"script.txt", "data.dat"})
        EXPECT_TRUE(fs::is_regular_file(docs / "examples/glasswake" / file)) << file;
}

TEST_F(Installed, ProgramsRunFromThePrefix)
{
    const ProgramResult version = runInstalled("demoplayer", "--version");
    EXPECT_EQ(version.exitCode, 0) << version.err;
    // The version text only has to contain "1.5" somewhere in stdout.
    EXPECT_NE(version.out.find("1.5"), std::string::npos) << version.out;
    const ProgramResult help = runInstalled("demopack", "--help");
    EXPECT_EQ(help.exitCode, 0) << help.err;
    EXPECT_NE(help.out.find("demopack create"), std::string::npos) << help.out;
}

// Compares in both directions: every option in --help must appear in the manual page, and every
// option in the page must appear in --help.
TEST_F(Installed, EveryOptionOfTheHelpTextIsInTheManualPage)
{
    for (const std::string program : {"demoplayer", "demopack"}) {
        SCOPED_TRACE(program);
        const ProgramResult help = runInstalled(program, "--help");
        ASSERT_EQ(help.exitCode, 0) << help.err;
        const std::set<std::string> options = optionsNamedIn(help.out);
        // At least four options, so that a help text the regex fails to parse cannot pass with an
        // empty set.
        EXPECT_GE(options.size(), 4u) << help.out;
        const std::string manual = manualWords(prefix->path() / "share/man/man1" / (program + ".1"));
        for (const std::string& option : options)
            EXPECT_NE(manual.find(option), std::string::npos) << option << " is missing from " << program << ".1";
        // Reverse direction. Only "-h" and "--help" may appear in the page without having been
        // found in the --help output.
        for (const std::string& option : optionsNamedIn(manual))
            EXPECT_TRUE(options.count(option) || option == "-h" || option == "--help") << option << " is in " << program
                                                                   << ".1 but not in --help";
    }
}

} // namespace
