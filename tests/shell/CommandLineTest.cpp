/*
 * Checks parseCommandLine against two tables of argument lists. An accepted list must give the
 * expected RunOptions and folder; a rejected list must give no result and an error holding a given
 * fragment. Both tables are value-parameterised suites whose cases print as their joined
 * arguments, so a failure is named by its command line. Expected options are built by `with`,
 * which applies one small lambda to a default RunOptions. Two single tests cover help, version and
 * the usage text, and how a capture target's extension or an existing folder decides whether it is
 * accepted.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "shell/CommandLine.h"
#include "support/TempDirectory.h"

namespace {

// One command line the parser must accept, with the options and folder it must give back;
// directory is empty when no folder is named.
struct AcceptedCase {
    std::vector<std::string> arguments;
    RunOptions expected;
    std::string directory;
};

// Joins the arguments with single spaces for gtest's messages, so {"--bits", "16"} prints as
// "--bits 16". An empty list prints as "no arguments" rather than nothing, which would leave the
// plain-run case unnamed.
std::ostream& operator<<(std::ostream& out, const std::vector<std::string>& arguments)
{
    if (arguments.empty()) {
        return out << "no arguments";
    }
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        // The separator goes before every argument but the first, so no space trails the line.
        out << (i == 0 ? "" : " ") << arguments[i];
    }
    return out;
}

// Gtest prints a parameter through this, so each case is shown by its command line alone.
std::ostream& operator<<(std::ostream& out, const AcceptedCase& item)
{
    return out << item.arguments;
}

// Starts from a default RunOptions and applies one change, so each case states only the fields it
// expects to differ. A captureless lambda converts to the function pointer: with([](RunOptions& o)
// { o.bits = 16; }) gives the defaults with bits 16. A lambda that captures would not convert.
RunOptions with(void (*change)(RunOptions&))
{
    RunOptions options;
    change(options);
    return options;
}

class AcceptedCommandLine : public ::testing::TestWithParam<AcceptedCase> {};

TEST_P(AcceptedCommandLine, GivesTheOptionsAndFolder)
{
    std::string error;
    // The parser fills error when it refuses. The assertion prints it and stops the case, since
    // the comparisons below would read an empty optional.
    const std::optional<CommandLine> line = parseCommandLine(GetParam().arguments, &error);
    ASSERT_TRUE(line.has_value()) << error;
    // Each field is compared on its own so that a failure names the field that differs; only the
    // fields listed here are checked.
    const RunOptions& expected = GetParam().expected;
    EXPECT_EQ(line->options.noDialog, expected.noDialog);
    EXPECT_EQ(line->options.windowed, expected.windowed);
    EXPECT_EQ(line->options.bits, expected.bits);
    EXPECT_EQ(line->options.noSound, expected.noSound);
    EXPECT_EQ(line->options.log, expected.log);
    EXPECT_EQ(line->options.check, expected.check);
    EXPECT_EQ(line->options.strict, expected.strict);
    EXPECT_EQ(line->options.watch, expected.watch);
    EXPECT_EQ(line->options.startAt, expected.startAt);
    EXPECT_EQ(line->options.loop, expected.loop);
    EXPECT_EQ(line->options.chartFile, expected.chartFile);
    EXPECT_EQ(line->options.textureMemoryMegabytes, expected.textureMemoryMegabytes);
    EXPECT_EQ(line->options.frameSize, expected.frameSize);
    EXPECT_EQ(line->options.supersample, expected.supersample);
    EXPECT_EQ(line->options.stretch, expected.stretch);
    EXPECT_EQ(line->options.syncEditor, expected.syncEditor);
    // The folder is the one positional argument; cases without one expect an empty string.
    EXPECT_EQ(line->directory, GetParam().directory);
}

// Both the "--name value" and "--name=value" spellings appear, with the folder after the options.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, AcceptedCommandLine,
    ::testing::Values(
        // A plain run changes nothing: the dialog decides.
        AcceptedCase{{}, RunOptions{}, ""},
        AcceptedCase{{"--no-dialog", "--windowed", "--no-sound", "--log", "demo"},
                     with([](RunOptions& o) { o.noDialog = o.windowed = o.noSound = o.log = true; }), "demo"},
        AcceptedCase{{"--bits", "16"}, with([](RunOptions& o) { o.bits = 16; }), ""},
        AcceptedCase{{"--bits=32", "prod"}, with([](RunOptions& o) { o.bits = 32; }), "prod"},
        AcceptedCase{{"--check", "prod"}, with([](RunOptions& o) { o.check = true; }), "prod"},
        AcceptedCase{{"--strict", "--check", "prod"}, with([](RunOptions& o) {
                         o.check = true;
                         o.strict = true;
                     }),
                     "prod"},
        // After "--" a name that starts with a dash is a folder.
        AcceptedCase{{"--", "-odd"}, RunOptions{}, "-odd"},
        AcceptedCase{{"--watch", "--start-at", "61500", "--loop=60000-64000", "prod"}, with([](RunOptions& o) {
                         o.watch = true;
                         // --start-at takes a whole number of the same unit as --loop, stored
                         // unchanged.
                         o.startAt = 61500;
                         // "60000-64000" splits at the dash into IN 60000 and OUT 64000. The u
                         // suffixes make the pair unsigned so it compares with loop.
                         o.loop = std::make_pair(60000u, 64000u);
                     }),
                     "prod"},
        AcceptedCase{{"--start-at=0", "--chart", "out.png"}, with([](RunOptions& o) {
                         // Zero is a valid start, unlike zero texture memory in the rejected
                         // table.
                         o.startAt = 0;
                         o.chartFile = "out.png";
                     }),
                     ""},
        AcceptedCase{{"--texture-memory", "40000", "prod"}, with([](RunOptions& o) { o.textureMemoryMegabytes = 40000; }),
                     "prod"},
        // The frame's size and shape: presets, any W x H, supersampling and stretching.
        AcceptedCase{{"--capture", "out.mp4", "--size", "1080p"}, with([](RunOptions& o) {
                         o.recordingTarget = "out.mp4";
                         // The "1080p" preset expands to 1920 x 1080.
                         o.frameSize = std::make_pair(1920, 1080);
                     }),
                     ""},
        AcceptedCase{{"--capture", "out.mp4", "--size=2160p", "--supersample", "4"}, with([](RunOptions& o) {
                         o.recordingTarget = "out.mp4";
                         // The "2160p" preset expands to 3840 x 2160.
                         o.frameSize = std::make_pair(3840, 2160);
                         o.supersample = 4;
                     }),
                     ""},
        AcceptedCase{{"--capture=out.mkv", "--size", "800x600", "--stretch", "--supersample=1"}, with([](RunOptions& o) {
                         o.recordingTarget = "out.mkv";
                         // "800x600" is read as width, then height.
                         o.frameSize = std::make_pair(800, 600);
                         o.stretch = true;
                     }),
                     ""},
        AcceptedCase{{"--windowed", "--size", "1x16384"}, with([](RunOptions& o) {
                         o.windowed = true;
                         // 1 x 16384 is accepted, while 0x5 and 16385x100 are refused in the
                         // rejected table, marking the ends of the range for a side.
                         o.frameSize = std::make_pair(1, 16384);
                     }),
                     ""},
        // The sync editor: the default, a HOST:PORT after it or with "=", and a folder after it
        // that is no address.
        AcceptedCase{{"--sync"}, with([](RunOptions& o) { o.syncEditor = platform::HostPort{"127.0.0.1", 1338}; }), ""},
        AcceptedCase{{"--watch", "--sync", "prod"}, with([](RunOptions& o) {
                         o.watch = true;
                         o.syncEditor = platform::HostPort{"127.0.0.1", 1338};
                     }),
                     "prod"},
        AcceptedCase{{"--sync", "studio.local:2000", "prod"},
                     with([](RunOptions& o) { o.syncEditor = platform::HostPort{"studio.local", 2000}; }), "prod"},
        AcceptedCase{{"--sync=[::1]:1338", "prod"}, with([](RunOptions& o) { o.syncEditor = platform::HostPort{"::1", 1338}; }),
                     "prod"}));

// A command line the parser must refuse; named is a fragment the error must contain, not the whole
// message.
struct RejectedCase {
    std::vector<std::string> arguments;
    std::string named; // the error names what was wrong
};

std::ostream& operator<<(std::ostream& out, const RejectedCase& item)
{
    return out << item.arguments;
}

class RejectedCommandLine : public ::testing::TestWithParam<RejectedCase> {};

TEST_P(RejectedCommandLine, NamesTheFault)
{
    std::string error;
    // The parser must give no result at all.
    EXPECT_FALSE(parseCommandLine(GetParam().arguments, &error).has_value());
    // The fragment is looked for with find, so the message may say more around it; the full error
    // is printed when the fragment is missing.
    EXPECT_NE(error.find(GetParam().named), std::string::npos) << error;
}

// The cases cover unknown options, missing or malformed values, values out of range, and options
// that only go with others; "--bits 24", for one, must be refused with an error quoting '24'.
INSTANTIATE_TEST_SUITE_P(CommandLine, RejectedCommandLine,
                         ::testing::Values(RejectedCase{{"--fast"}, "'--fast'"},
                                           RejectedCase{{"--bits", "24"}, "'24'"},
                                           RejectedCase{{"--bits"}, "--bits needs a value"},
                                           RejectedCase{{"--bits=", "x"}, "not ''"},
                                           RejectedCase{{"one", "two"}, "'two'"},
                                           RejectedCase{{"--start-at", "-5"}, "not '-5'"},
                                           RejectedCase{{"--start-at", "1.5s"}, "not '1.5s'"},
                                           RejectedCase{{"--start-at"}, "not ''"},
                                           RejectedCase{{"--loop", "5000-2000"}, "IN before OUT, not '5000-2000'"},
                                           RejectedCase{{"--loop", "5000"}, "not '5000'"},
                                           RejectedCase{{"--loop=3000-3000"}, "not '3000-3000'"},
                                           RejectedCase{{"--texture-memory", "0"}, "megabytes, not '0'"},
                                           RejectedCase{{"--texture-memory=8GB"}, "megabytes, not '8GB'"},
                                           RejectedCase{{"--texture-memory"}, "megabytes, not ''"},
                                           RejectedCase{{"--chart"}, "--chart needs the PNG file"},
                                           RejectedCase{{"--chart", "c.png", "--check"}, "--chart goes with"},
                                           // The file forgotten: the production folder is no chart.
                                           RejectedCase{{"--chart", "."}, "'.' is a folder: --chart OUT.png ."},
                                           RejectedCase{{"--strict", "prod"}, "--strict only goes with --check"},
                                           RejectedCase{{"--watch", "--capture", "out"}, "--watch and --loop do not go"},
                                           RejectedCase{{"--loop", "0-5", "--capture", "out"}, "do not go with --capture"},
                                           RejectedCase{{"--capture", "out", "--fps", "0"}, "'0'"},
                                           RejectedCase{{"--capture", "out", "--fps", "1001"}, "'1001'"},
                                           RejectedCase{{"--capture", "out", "--fps", "-5"}, "'-5'"},
                                           RejectedCase{{"--capture=out", "--fps=12fps"}, "'12fps'"},
                                           RejectedCase{{"--capture", "out", "--fps"}, "--fps"},
                                           RejectedCase{{"--fps", "30"}, "--fps only goes with --capture"},
                                           RejectedCase{{"--capture"}, "--capture needs"},
                                           RejectedCase{{"--check", "--capture", "out"}, "--check and --capture"},
                                           RejectedCase{{"--capture", "out.avi"}, ".mp4, .mkv or .webm file, not 'out.avi'"},
                                           RejectedCase{{"--capture=clip.MOV"}, "not 'clip.MOV'"},
                                           RejectedCase{{"--new"}, "--new needs the folder"},
                                           RejectedCase{{"--sync=localhost"}, "--sync needs the sync editor's HOST:PORT"},
                                           RejectedCase{{"--sync", "host:0"}, "\"host:0\" is not HOST:PORT"},
                                           RejectedCase{{"--sync", "--capture", "out"}, "--sync goes with a live run"},
                                           RejectedCase{{"--sync", "--check"}, "--sync goes with a live run"},
                                           RejectedCase{{"--new", "a", "b"}, "--new takes its folder and no other"},
                                           RejectedCase{{"--new=a", "--watch"}, "--new takes its folder and no other"},
                                           RejectedCase{{"--capture", "o.mp4", "--size", "0x5"}, "not '0x5'"},
                                           RejectedCase{{"--capture", "o.mp4", "--size", "foo"}, "not 'foo'"},
                                           RejectedCase{{"--capture", "o.mp4", "--size", "1920x"}, "not '1920x'"},
                                           RejectedCase{{"--capture", "o.mp4", "--size", "16385x100"}, "not '16385x100'"},
                                           RejectedCase{{"--capture", "o.mp4", "--size=-640x480"}, "not '-640x480'"},
                                           RejectedCase{{"--capture", "o.mp4", "--size"}, "--size needs WxH"},
                                           RejectedCase{{"--capture", "o.mp4", "--supersample", "5"}, "1 to 4, not '5'"},
                                           RejectedCase{{"--capture", "o.mp4", "--supersample=0"}, "1 to 4, not '0'"},
                                           RejectedCase{{"--capture", "o.mp4", "--stretch"}, "--stretch only goes with --size"},
                                           RejectedCase{{"--supersample", "2"}, "--supersample only goes with --capture"},
                                           // A live run keeps the window's 1024 x 768 unless it is a window.
                                           RejectedCase{{"--size", "1080p"}, "--size goes with --capture, or with --windowed"},
                                           RejectedCase{{"--windowed", "--check", "--size", "1080p"}, "--size goes with"}));

TEST(CommandLine, HelpAndVersionAreRecognised)
{
    std::string error;
    // Each flag is read straight off the returned line.
    EXPECT_TRUE(parseCommandLine({"--help"}, &error)->help);
    EXPECT_TRUE(parseCommandLine({"-h"}, &error)->help);
    EXPECT_TRUE(parseCommandLine({"--version"}, &error)->version);
    // The usage text must at least mention --no-dialog.
    EXPECT_NE(usageText().find("--no-dialog"), std::string::npos);
}

// The capture target's kind follows its extension; an existing folder is a folder whatever its name.
TEST(CommandLine, CaptureTargetKindFollowsTheExtension)
{
    // A fresh temporary folder holds a directory named "frames.v2", whose extension would
    // otherwise be refused.
    const TempDirectory root;
    std::filesystem::create_directories(root / "frames.v2");
    // Accepted targets include no extension, an allowed extension in capitals ("clip.MKV"), a
    // nested path, a name that is only a leading dot, and the existing "frames.v2" folder. Each
    // must come back unchanged as recordingTarget.
    for (const std::string& target : std::vector<std::string>{"out", "out.mp4", "clip.MKV", "deep/path/web.webm", ".hidden",
                                     (root / "frames.v2").string()}) {
        std::string error;
        const std::optional<CommandLine> line = parseCommandLine({"--capture", target}, &error);
        ASSERT_TRUE(line.has_value()) << target << ": " << error;
        EXPECT_EQ(line->options.recordingTarget, target);
    }
    // Refused targets include another extension, "frames.v3", which exists nowhere,
    // "clip.mp4.tmp", whose last extension is ".tmp", and "missing.v2" inside the temporary
    // folder, which does not exist. So only an existing folder escapes the extension rule.
    for (const std::string& target : std::vector<std::string>{"out.avi", "frames.v3", "clip.mp4.tmp", (root / "missing.v2").string()}) {
        std::string error;
        EXPECT_FALSE(parseCommandLine({"--capture", target}, &error).has_value()) << target;
        // The error must list the allowed extensions and quote the target as given.
        EXPECT_NE(error.find(".mp4, .mkv or .webm"), std::string::npos) << error;
        EXPECT_NE(error.find("'" + target + "'"), std::string::npos) << error;
    }
}

} // namespace
