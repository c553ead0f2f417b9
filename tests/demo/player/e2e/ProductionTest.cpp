/*
 * Runs the real player on temporary copies of the tiny production and checks exit codes, stderr
 * and the files it writes. The tests cover a normal run with its log, where the archive debug log
 * goes, a missing sound card, a script without music and a capture. ProductionFailure damages one
 * part of the production per case before the run, then checks the exit code and pieces of stderr.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/ProductionFiles.h"
#include "support/RunProgram.h"
#include "support/TempDirectory.h"

namespace fs = std::filesystem;

namespace {

// The exact log.txt of a full run; textures and models are listed in name order, alpha before zeta
// and buoy before ship.
constexpr const char* TinyLog =
    "Starting log file\n\n"
    "Preloading...\n"
    "Checking data source.\n"
    "Loading \"loading\" screen.\n"
    "Parsing demo script.\n"
    "Beginning texture loading...\n"
    "     texture :data/graphics/alpha.png\n"
    "     texture :data/graphics/zeta.png\n"
    "Ended texture loading...\n"
    "Beginning model loading...\n"
    "     model :data/models/buoy.3ds\n"
    "     model :data/models/ship.3ds\n"
    "Ended model loading...\n"
    "Beginning music loading...\n"
    "Ended music loading...\n"
    "Preloading completed...\n"
    "Playing music...\n"
    "Setting music time...\n"
    "Playing demo main loop...\n"
    "Demo finished.";

// The usual flags for a run with no dialog, no full screen and no sound.
const std::vector<std::string> QuietWindowed{"--no-dialog", "--windowed", "--no-sound"};

// Takes the left list by value, so the shared QuietWindowed is never changed.
std::vector<std::string> operator+(std::vector<std::string> arguments, const std::vector<std::string>& more)
{
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

TEST(Production, TinyPlaysToItsEndAndLogsEveryStepInNameOrder)
{
    TempDirectory folder;
    makeProduction("tiny", folder / "tiny");
    const ProgramResult result =
        runProgram(headlessDemoplayer(QuietWindowed + std::vector<std::string>{"--log", (folder / "tiny").string()}));
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(readFileText(folder / "tiny/log.txt"), TinyLog);
    // The tune was read and opened.
    EXPECT_EQ(result.err.find("VesperSystem"), std::string::npos) << result.err;
}

// The archive reader's debug log is one of the logs the user asks for: beside log.txt with --log,
// nowhere without it (not in the temp folder either), and never written through a link planted
// under its name.
TEST(Production, TheArchiveDebugLogGoesBesideLogTxtOnly)
{
    TempDirectory folder;
    const fs::path tiny = folder / "tiny";
    makeProduction("tiny", tiny);
    fs::create_directories(folder / "tmp");
    ProgramRun quiet = headlessDemoplayer(QuietWindowed + std::vector<std::string>{tiny.string()});
    // TMPDIR points at an empty folder, so any file the player leaves in its temp folder shows up
    // in the is_empty check.
    quiet.environment["TMPDIR"] = (folder / "tmp").string();
    ASSERT_EQ(runProgram(quiet).exitCode, 0);
    EXPECT_FALSE(fs::exists(tiny / "debug_rararchive.txt"));
    EXPECT_TRUE(fs::is_empty(folder / "tmp"));

    ProgramRun logged = headlessDemoplayer(QuietWindowed + std::vector<std::string>{"--log", tiny.string()});
    ASSERT_EQ(runProgram(logged).exitCode, 0);
    // rfind with position 0 only matches at the start, so this checks that the file begins with
    // the debug log's header line.
    EXPECT_EQ(readFileText(tiny / "debug_rararchive.txt").rfind("Debug log of Ferrin's RIRIredUza\n", 0), 0u);

    fs::remove(tiny / "debug_rararchive.txt");
    writeFileText(folder / "precious.txt", "keep me");
    // A link under the debug log's name points at another file, which must keep its text after a
    // logged run.
    fs::create_symlink(folder / "precious.txt", tiny / "debug_rararchive.txt");
    const ProgramResult linked = runProgram(logged);
    EXPECT_EQ(linked.exitCode, 0) << linked.err;
    EXPECT_EQ(readFileText(folder / "precious.txt"), "keep me");
}

// libasound reports a missing card in lines of its own ("ALSA lib confmisc.c:855 ..."); the
// user sees only the player's one line. ALSA_CARD names a card no machine has, so the start
// fails the same way with or without sound hardware.
TEST(Production, WithoutASoundDeviceOnlyThePlayersLineIsPrinted)
{
    TempDirectory folder;
    makeProduction("tiny", folder / "tiny");
    // Sound is left on, so the player tries to open audio through the forced ALSA driver and the
    // named card.
    ProgramRun run = headlessDemoplayer({"--no-dialog", "--windowed", (folder / "tiny").string()});
    run.environment["SDL_AUDIODRIVER"] = "alsa";
    run.environment["ALSA_CARD"] = "demoplayer-test-no-such-card";
    const ProgramResult result = runProgram(run);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err.find("ALSA lib"), std::string::npos) << result.err;
    EXPECT_EQ(result.err.rfind("No audio device was found (", 0), 0u) << result.err;
    // The only newline is the last character, so stderr is exactly one line.
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << "one line: " << result.err;
}

// A script that names no music is a production of its own kind: it plays on the silent clock
// without a word about a tune, and a capture's sound is silence.
TEST(Production, WithoutMusicPlaysOnTheSilentClock)
{
    TempDirectory folder;
    const fs::path tiny = folder / "tiny";
    makeProduction("tiny", tiny);
    std::string script = readFileText(tiny / "script.txt");
    const std::string musicKey = "music = \"data/music/tune.mod\" ";
    ASSERT_NE(script.find(musicKey), std::string::npos);
    // Removes the music key with its trailing space, so the rest of the script stays valid.
    script.erase(script.find(musicKey), musicKey.size());
    writeFileText(tiny / "script.txt", script);

    const ProgramResult played = runProgram(headlessDemoplayer(QuietWindowed + std::vector<std::string>{tiny.string()}));
    EXPECT_EQ(played.exitCode, 0) << played.err;
    EXPECT_EQ(played.err.find("VesperSystem"), std::string::npos) << played.err;
    EXPECT_EQ(played.err.find("cannot play"), std::string::npos) << played.err;

    // A capture at 10 frames per second also writes audio.wav beside the frames.
    const ProgramResult captured = runProgram(
        headlessDemoplayer({"--capture", (folder / "frames").string(), "--fps", "10", tiny.string()}));
    ASSERT_EQ(captured.exitCode, 0) << captured.err;
    EXPECT_EQ(captured.err.find("VesperSystem"), std::string::npos) << captured.err;
    const std::string wav = readFileText(folder / "frames/audio.wav");
    // A canonical WAV header is 44 bytes; the sample data follows it.
    constexpr std::size_t headerSize = 44;
    ASSERT_GT(wav.size(), headerSize);
    // Every byte after the header is zero, meaning all samples are silent.
    EXPECT_EQ(wav.find_first_not_of('\0', headerSize), std::string::npos) << "the sound is not silence";
}

// spoil damages the fresh production before the run; arguments go before the production's path;
// each stderrHas string must appear somewhere in stderr.
struct FailureCase {
    const char* name;
    std::function<void(const fs::path& production)> spoil;
    std::vector<std::string> arguments;
    int exitCode;
    std::vector<std::string> stderrHas;
};

std::ostream& operator<<(std::ostream& out, const FailureCase& item)
{
    return out << item.name;
}

class ProductionFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(ProductionFailure, ReportsAndExits)
{
    TempDirectory folder;
    const fs::path production = folder / "tiny";
    makeProduction("tiny", production);
    GetParam().spoil(production);
    const ProgramResult result = runProgram(headlessDemoplayer(GetParam().arguments + std::vector<std::string>{production.string()}));
    // A timed-out run would make the exit code meaningless, so it is checked first.
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, GetParam().exitCode) << result.err;
    for (const std::string& text : GetParam().stderrHas) {
        EXPECT_NE(result.err.find(text), std::string::npos) << "missing: " << text << "\nin: " << result.err;
    }
}

void removeFile(const fs::path& file)
{
    fs::remove(file);
}

// Load and script failures exit with 1, a lost tune still exits with 0, and a bad option exits
// with 2. Leaving out --no-dialog with no display exits with 1, and the message names that flag.
INSTANTIATE_TEST_SUITE_P(
    Production, ProductionFailure,
    ::testing::Values(
        FailureCase{"MissingScript", [](const fs::path& p) { removeFile(p / "script.txt"); }, QuietWindowed, 1,
                    {"ERROR: No script.txt in "}},
        FailureCase{"ScriptError", [](const fs::path& p) { writeFileText(p / "script.txt", readFileText(p / "script.txt") + "bogus\n"); },
                    QuietWindowed, 1, {"Script error: Line 7: "}},
        FailureCase{"MissingLoadingPicture", [](const fs::path& p) { removeFile(p / "data/graphics/loading.jpg"); },
                    QuietWindowed, 1, {"ERROR: Cannot read \"data/graphics/loading.jpg\": No such file or directory\n"}},
        FailureCase{"UnreadableTexture", [](const fs::path& p) { removeFile(p / "data/graphics/zeta.png"); }, QuietWindowed, 1,
                    {"ERROR: Cannot read \"data/graphics/zeta.png\": No such file or directory\n"}},
        FailureCase{"GreyScaleTexture",
                    [](const fs::path& p) { writeImage(p / "data/graphics/zeta.png", 4, 4, 1, plain({90, 90, 90, 255})); },
                    QuietWindowed, 1,
                    {"Vidoze Roziva 1.5: Invalid number of texture channels.\n", "demoplayer: data/graphics/zeta.png: "}},
        FailureCase{"ModelWithoutCamera", [](const fs::path& p) { writeModel(p / "data/models/ship.3ds", {}, {}); },
                    QuietWindowed, 1, {"ERROR: Cannot read the model file \"data/models/ship.3ds\": it has no camera\n"}},
        FailureCase{"UnreadableModel", [](const fs::path& p) { writeFileText(p / "data/models/buoy.3ds", "not a model"); },
                    QuietWindowed, 1, {"ERROR: Cannot read the model file \"data/models/buoy.3ds\": not a 3DS file"}},
        // The tune is lost, not the demo: it plays on to its end on a silent clock.
        FailureCase{"MissingMusic", [](const fs::path& p) { removeFile(p / "data/music/tune.mod"); }, QuietWindowed, 0,
                    {"VesperSystem: Error while trying to load the tune \nor setting up the sound.\n",
                     "\"data/music/tune.mod\": No such file or directory"}},
        FailureCase{"UsageError", [](const fs::path&) {}, {"--bits", "8"}, 2, {"--bits must be 16 or 32, not '8'"}},
        FailureCase{"NoDisplayForTheDialog", [](const fs::path&) {}, {}, 1, {"--no-dialog"}}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

} // namespace
