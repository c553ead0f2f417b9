// --check as main runs it in the production folder; that its exit code and messages reach the
// user is shown by the runs of the program in tests/examples/e2e and tests/demo/load/e2e.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "demo/tools/ProductionCheck.h"
#include "demo/player/RunOptions.h"
#include "media/MusicPlayer.h"
#include "script/SyncTrack.h"
#include "support/MalformedFiles.h"
#include "support/ProductionFiles.h"
#include "support/RunProgram.h"
#include "support/TempDirectory.h"
#include "support/TextLines.h"

namespace {

namespace fs = std::filesystem;

// A production folder of its own for each test, with its loading picture.
class ProductionCheckTest : public testing::Test {
protected:
    // Every folder gets an 8 x 8 picture with three channels at data/graphics/loading.jpg, because
    // --check refuses a production whose loading picture is missing or has one channel, as
    // RefusesAMissingOrGreyLoadingPicture shows.
    ProductionCheckTest() { writeImage(folder / "data/graphics/loading.jpg", 8, 8, 3, plain({255, 255, 255, 255})); }

    void write(const std::string& relativePath, const std::string& content)
    {
        writeFileText(folder / relativePath, content);
    }

    // Runs checkProduction with default options inside the folder through runInProcess, whose
    // ProgramResult holds the exit code and the captured out and err text.
    ProgramResult check() const
    {
        return runInProcess(folder.path(), [] { return checkProduction(RunOptions{}); });
    }

    ProgramResult checkStrictly() const
    {
        RunOptions options;
        options.strict = true;
        return runInProcess(folder.path(), [options] { return checkProduction(options); });
    }

    TempDirectory folder;
};

// The second graphic named "logo" replaces the first, so only data/logo2.png counts as a texture
// and is read; data/logo.png is never opened.
const std::string resources = "settings { music = \"data/tune.ogg\" length = 1000 }\n"
                              "graphic { name = \"logo\" file = \"data/logo.png\" }\n"
                              "graphic { name = \"logo\" file = \"data/logo2.png\" }\n"
                              "model { name = \"ship\" file = \"data/ship.3ds\" texturesPath = \"data\" }\n";
const std::string effects =
    "effect ( \"bitmap_standard\" ) { name = \"b\" begin = 0 end = 100 layer = 1 texture = \"logo\" }\n"
    "effect ( \"blur_radial\" ) { name = \"blur\" begin = 0 end = 100 layer = 2 textureSizeX = 128 textureSizeY = 64 "
    "times = 4 }\n"
    "effect ( \"scene_standard\" ) { name = \"scene\" model = \"ship\" } .\n";

// The three effect blocks below report as 2 effects in the OK line, and the doubled "logo" as 1
// texture.
TEST_F(ProductionCheckTest, CountsWhatAReadableProductionDeclares)
{
    // --check decodes every file, so they must be real ones.
    write("script.txt", resources + effects);
    // The folder is created before copy_file, because copy_file does not create missing parent
    // directories.
    fs::create_directories(folder / "data");
    // A real Ogg file is copied because --check decodes the music as well as naming it.
    fs::copy_file(fs::path(DEMOPLAYER_SOURCE_DIR) / "tests/demo/record/data/silence_then_tone.ogg", folder / "data/tune.ogg");
    writeImage(folder / "data/logo2.png", 4, 4, 3, plain({1, 2, 3, 255}));
    writeModel(folder / "data/ship.3ds", {}, {"camera"});
    const ProgramResult result = check();
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "OK: 1 texture, 1 model, 2 effects\n");
}

// Only data/logo.png exists, and it holds plain text, but it is the file of the replaced
// declaration, so nothing reports it; the three files that are read are all missing, and each must
// be named in err.
TEST_F(ProductionCheckTest, NamesEveryFileThatCannotBeRead)
{
    write("script.txt", resources + effects);
    write("data/logo.png", "only the replaced texture's file exists");
    const ProgramResult result = check();
    EXPECT_EQ(result.exitCode, 1);
    // Any refusal leaves out empty: the "OK: ..." line appears only when the production passes.
    EXPECT_EQ(result.out, "");
    const std::string err = result.err;
    EXPECT_NE(err.find("texture 'logo' from 'data/logo2.png'"), std::string::npos) << err;
    EXPECT_NE(err.find("model 'ship' from 'data/ship.3ds'"), std::string::npos) << err;
    EXPECT_NE(err.find("music from 'data/tune.ogg'"), std::string::npos) << err;
}

TEST_F(ProductionCheckTest, PrintsAScriptErrorAloneOnItsLine)
{
    write("script.txt", resources + "\neffect ( \"viewport\" ) {\n  width = 3 layer = 1 }\n");
    const ProgramResult result = check();
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
    const std::vector<std::string> lines = linesOf(result.err);
    // std::find compares whole lines, so the location must be the entire line, with nothing else
    // printed on it.
    const auto message = std::find(lines.begin(), lines.end(), "Line 7: Error while parsing viewport");
    ASSERT_NE(message, lines.end()) << result.err;
    // What is wrong follows on a line of its own.
    ASSERT_NE(message + 1, lines.end()) << result.err;
    EXPECT_NE(message[1].find("'layer' must come before the keys of viewport"), std::string::npos) << result.err;
}

// A script without music still passes with exit code 0; the only output on err is the notice that
// timing comes from a silent clock.
TEST_F(ProductionCheckTest, AProductionWithoutMusicIsValidAndSaysSo)
{
    write("script.txt", "settings { title = \"quiet\" length = 1000 }\n");
    const ProgramResult result = check();
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "OK: 0 textures, 0 models, 0 effects\n");
    // Compared whole, so the notice must be the only text on err.
    EXPECT_EQ(result.err, "No music named: the demo runs on a silent clock.\n");
}

// Only the loading picture is in the folder; with no script.txt the check must fail and name the
// script file.
TEST_F(ProductionCheckTest, AMissingScriptIsAnError)
{
    const ProgramResult result = check();
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("script.txt"), std::string::npos) << result.err;
}

// The budget is a start's: the loading picture is held for the whole run and counts first, so a
// texture that fits only without it is refused, in the start's words.
TEST_F(ProductionCheckTest, CountsTheLoadingPictureInTheBudgetAsAStartDoes)
{
    // The one texture is 256 x 257; only the loading picture's size changes between the two cases.
    write("script.txt", "graphic { name = \"wide\" file = \"data/wide.png\" }\n");
    writeImage(folder / "data/wide.png", 256, 257, 3, plain({1, 2, 3, 255}));
    RunOptions options;
    // A budget of 1 MB of texture memory, small enough that the larger loading picture pushes
    // wide.png over it.
    options.textureMemoryMegabytes = 1;
    const struct {
        int loadingSide;
        int exitCode;
    } cases[] = {{8, 0}, {256, 1}};
    for (const auto& item : cases) {
        SCOPED_TRACE(item.loadingSide);
        // Overwrites the loading picture written by the constructor, so each case checks its own
        // side length.
        writeImage(folder / "data/graphics/loading.jpg", item.loadingSide, item.loadingSide, 3,
                   plain({255, 255, 255, 255}));
        const ProgramResult result = runInProcess(folder.path(), [options] { return checkProduction(options); });
        EXPECT_EQ(result.exitCode, item.exitCode) << result.err;
        // The budget message must appear exactly when the run fails; it names the texture at which
        // the running total first goes over, with its size.
        EXPECT_EQ(result.err.find("the textures up to 'data/wide.png' (256 x 257) need") != std::string::npos,
                  item.exitCode == 1)
            << result.err;
    }
}

// The tiny production with every file in place, and a tune and a loading picture it may change.
class ProductionFileCheck : public ProductionCheckTest {
protected:
    // Builds the production named "tiny" in its own subfolder; it has its own loading picture, so
    // the one the constructor wrote one level up plays no part in these checks.
    void SetUp() override { makeProduction("tiny", folder / "tiny"); }

    ProgramResult checkTiny() const
    {
        // Runs in folder / "tiny" rather than in the fixture's folder, so the tiny production's
        // script.txt is the one checked.
        return runInProcess(folder / "tiny", [] { return checkProduction(RunOptions{}); });
    }

    // Writes raw bytes over a file of the tiny production, for damaged or replaced content.
    void replace(const std::string& relativePath, const Bytes& bytes) { writeFileBytes(folder / "tiny" / relativePath, bytes); }

    // Writes the tune, then points the script's music at it by replacing the first
    // "data/music/tune.mod" in script.txt. Once done, the script no longer holds that path: find
    // would return npos and std::string::replace would throw std::out_of_range, so a second tune
    // in the same case goes through replace instead.
    void useTune(const std::string& relativePath, const Bytes& bytes)
    {
        replace(relativePath, bytes);
        std::string script = readFileText(folder / "tiny/script.txt");
        const std::string module = "data/music/tune.mod";
        script.replace(script.find(module), module.size(), relativePath);
        writeFileText(folder / "tiny/script.txt", script);
    }
};

// Each failure names the file and why, and --check says no OK.
void expectRefusal(const ProgramResult& result, const std::string& path, const std::string& reason)
{
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find(path), std::string::npos) << result.err;
    EXPECT_NE(result.err.find(reason), std::string::npos) << result.err;
}

TEST_F(ProductionFileCheck, TheTinyProductionPasses)
{
    const ProgramResult result = checkTiny();
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // The tiny production declares 2 textures and 2 models but no effect.
    EXPECT_EQ(result.out, "OK: 2 textures, 2 models, 0 effects\n");
}

TEST_F(ProductionFileCheck, RefusesAMissingOrGreyLoadingPicture)
{
    // With the file removed, the reason comes from the failed open ("No such file").
    std::filesystem::remove(folder / "tiny/data/graphics/loading.jpg");
    expectRefusal(checkTiny(), "data/graphics/loading.jpg", "No such file");
    // A one-channel grey picture is refused, and the message also gives the byte count per pixel
    // that was found.
    writeImage(folder / "tiny/data/graphics/loading.jpg", 8, 8, 1, plain({90, 90, 90, 255}));
    const ProgramResult grey = checkTiny();
    expectRefusal(grey, "data/graphics/loading.jpg", "Invalid number of texture channels.");
    EXPECT_NE(grey.err.find("1 byte per pixel"), std::string::npos) << grey.err;
}

TEST_F(ProductionFileCheck, RefusesEveryDamagedPictureAndModelNamingIt)
{
    // Each malformed picture goes in turn over zeta.png, and its own expected reason must be
    // reported.
    for (const MalformedFile& damaged : malformedPictures()) {
        SCOPED_TRACE(damaged.name);
        replace("data/graphics/zeta.png", damaged.bytes);
        expectRefusal(checkTiny(), "data/graphics/zeta.png", damaged.reason);
    }
    // zeta.png is made valid again before the model loop, so that every refusal there comes from
    // ship.3ds alone.
    writeImage(folder / "tiny/data/graphics/zeta.png", 4, 4, 3, plain({1, 2, 3, 255}));
    for (const MalformedFile& damaged : malformedModels()) {
        SCOPED_TRACE(damaged.name);
        replace("data/models/ship.3ds", damaged.bytes);
        expectRefusal(checkTiny(), "data/models/ship.3ds", damaged.reason);
    }
}

// An Ogg stream whose headers read but whose every audio page fails its checksum.
Bytes oggWithDamagedAudio()
{
    Bytes ogg = readFileBytes(std::filesystem::path(DEMOPLAYER_SOURCE_DIR) / "tests/platform/data/tone.ogg");
    std::size_t page = 0;
    // A page header takes 27 bytes, so the loop stops when fewer remain; ogg.at throws if a
    // segment table or body runs past the end.
    while (page + 27 <= ogg.size()) {
        // Byte 26 of an Ogg page header is the number of entries in the segment table that follows
        // the 27 header bytes.
        const std::size_t segments = ogg[page + 26];
        std::size_t body = 0;
        for (std::size_t i = 0; i < segments; ++i) {
            // The body length is the sum of the lacing values; for example entries 255 and 10 give
            // a 265-byte body, and the next page starts at page + 27 + 2 + 265.
            body += ogg.at(page + 27 + i);
        }
        // Bytes 6 to 13 are the page's granule position; the header pages have it at zero and are
        // left intact, so only pages carrying audio are touched.
        const bool audio = std::any_of(ogg.begin() + static_cast<std::ptrdiff_t>(page + 6),
                                       ogg.begin() + static_cast<std::ptrdiff_t>(page + 14),
                                       [](std::uint8_t byte) { return byte != 0; });
        const std::size_t next = page + 27 + segments + body;
        if (audio && body > 0) {
            // XOR with a non-zero mask always changes the byte, so the stored checksum can no
            // longer match.
            ogg.at(next - 1) ^= 0x5A;
        }
        page = next;
    }
    return ogg;
}

// The same damaged bytes are checked twice: --check must refuse them, and a player opening them
// must fail with the same reason.
TEST_F(ProductionFileCheck, NamesATuneThatDecodesToNothingAndTheRunFallsBackToSilence)
{
    const Bytes damaged = oggWithDamagedAudio();
    useTune("data/music/tune.ogg", damaged);
    expectRefusal(checkTiny(), "data/music/tune.ogg", "no sound");
    // A run opens it as a failed tune: the player keeps its silent clock and says why.
    MusicPlayer player;
    // The offline clock is set before open, so a tune that fails to open still leaves the player a
    // clock to run on.
    player.useOfflineClock();
    EXPECT_FALSE(player.open(damaged.data(), true, damaged.size()));
    EXPECT_NE(player.openError().find("no sound"), std::string::npos) << player.openError();
}

TEST_F(ProductionFileCheck, NamesATruncatedTune)
{
    // Two audio pages: the first plays, whatever becomes of the second.
    const Bytes whole =
        readFileBytes(std::filesystem::path(DEMOPLAYER_SOURCE_DIR) / "tests/demo/record/data/silence_then_tone.ogg");
    // Cut inside the last page, and cut after a complete page that is not the last.
    useTune("data/music/tune.ogg", Bytes(whole.begin(), whole.end() - 100));
    expectRefusal(checkTiny(), "data/music/tune.ogg", "stops early");
    Bytes pages = whole;
    const std::string lastPage = "OggS";
    // find_end returns the position of the last "OggS" capture pattern, the start of the final
    // page; erasing from there leaves whole pages only, without the last one that marks the end of
    // the stream.
    const auto found = std::find_end(pages.begin(), pages.end(), lastPage.begin(), lastPage.end());
    pages.erase(found, pages.end());
    // replace, not useTune, because the script already names data/music/tune.ogg.
    replace("data/music/tune.ogg", pages);
    expectRefusal(checkTiny(), "data/music/tune.ogg", "without its end-of-stream page");
}

TEST_F(ProductionFileCheck, NamesATuneThatIsNoTuneAndWarnsOfOneShorterThanTheDemo)
{
    // Seven bytes of text that are not an Ogg stream at all: the tune cannot be opened.
    useTune("data/music/tune.ogg", Bytes{'n', 'o', 't', ' ', 'o', 'g', 'g'});
    expectRefusal(checkTiny(), "data/music/tune.ogg", "Cannot play");
    // tone.ogg lasts 1.5 s; the demo 300 ms. Longer than the tune is worth a warning, not an error.
    replace("data/music/tune.ogg", readFileBytes(std::filesystem::path(DEMOPLAYER_SOURCE_DIR) / "tests/platform/data/tone.ogg"));
    std::string script = readFileText(folder / "tiny/script.txt");
    // 12 is the length of "length = 300", so exactly that key and value are swapped for a 9000 ms
    // length.
    script.replace(script.find("length = 300"), 12, "length = 9000");
    writeFileText(folder / "tiny/script.txt", script);
    const ProgramResult result = checkTiny();
    // A tune of 1500 ms in a 9000 ms demo only warns, so the check still passes with exit code 0.
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.err.find("warning: the music 'data/music/tune.ogg' ends at 1500 ms, before the length of 9000 ms"),
              std::string::npos)
        << result.err;
}

// A script whose textures are both used: no warning of its own.
const std::string cleanScript =
    "settings { title = \"w\" music = \"data/music/tune.mod\" length = 300 start = 0 }\n"
    "graphic { name = \"zeta\" file = \"data/graphics/zeta.png\" }\n"
    "graphic { name = \"alpha\" file = \"data/graphics/alpha.png\" }\n"
    "effect ( \"bitmap_standard\" ) { name = \"z\" begin = 0 end = 300 layer = 1 texture = \"zeta\" z = -5 }\n"
    "effect ( \"sequence\" ) { name = \"s\" begin = 0 end = 300 layer = 2 frame = \"alpha\" }\n";

struct Pitfall {
    const char* name;
    // The error messages count the script's lines from cleanScript's first line, which is why
    // these begin at 6.
    std::string lines; // from line 6 on
    std::string warning;
};

// Lets gtest print a parameter by its name instead of as raw bytes when a case fails.
void PrintTo(const Pitfall& pitfall, std::ostream* out)
{
    *out << pitfall.name;
}

const std::string blur = "effect ( \"blur_radial\" ) { textureSizeX = 64 textureSizeY = 64 ";

const Pitfall pitfalls[] = {
    {"unknown_type", "effect ( \"fade_crossfader\" ) { name = \"f\" begin = 0 end = 10 layer = 3 }\n",
     "Line 6: warning: effect type \"fade_crossfader\" is unknown (did you mean fade_crossfade?)"},
    {"overlapping_captures",
     "effect ( \"blur_radial\" ) { name = \"b1\" begin = 0 end = 100 layer = 3\n"
     "textureSizeX = 64 textureSizeY = 64 }\n"
     "effect ( \"fade_crossfade\" ) { name = \"b2\" begin = 100 end = 200 layer = 4 textureSizeX = 64 textureSizeY = 64 }\n",
     "Line 8: warning: capturing effect 'b2' (fade_crossfade) overlaps capturing effect 'b1' (blur_radial) of line 6 "
     "from 100 to 100 ms"},
    {"effect_name_twice", "effect ( \"viewport\" ) { name = \"z\" begin = 0 end = 300 layer = 0 }\n",
     "Line 6: warning: effect 'z' is declared again (first on line 4)"},
    {"texture_name_twice", "graphic { name = \"alpha\" file = \"data/graphics/zeta.png\" }\n",
     "Line 6: warning: texture 'alpha' is declared again (first on line 3)"},
    {"bitmap_behind_the_eye",
     "effect ( \"bitmap_blur\" ) { name = \"b\" begin = 0 end = 300 layer = 3 texture = \"zeta\"\n"
     " z = curve ( \"linear\" ) { time = 0 value = 1 time = 300 value = 2 } }\n",
     "Line 7: warning: effect 'b' (bitmap_blur) has z above 0, behind the eye"},
    {"ends_before_it_begins", "effect ( \"fire\" ) { name = \"f\" begin = 200 end = 100 layer = 3 }\n",
     "Line 6: warning: effect 'f' (fire) ends at 100 before it begins at 200"},
    {"past_the_length", "\n effect ( \"fire\" ) { name = \"f\" begin = 301 end = 400 layer = 3 }\n",
     "Line 7: warning: effect 'f' (fire) begins at 301, past the length 300"},
    {"texture_never_used", "graphic { name = \"spare\" file = \"data/graphics/zeta.png\" }\n",
     "Line 6: warning: texture 'spare' is declared but no effect or model uses it"},
    {"key_given_twice", "effect ( \"viewport\" ) { name = \"v\" begin = 0 end = 300 layer = 0\n width = 1 width = 2 }\n",
     "Line 7: warning: width is given again (first on line 7): the last value counts"},
    {"header_key_given_twice", "effect ( \"viewport\" ) { name = \"v\" begin = 0\n begin = 5 end = 300 layer = 0 }\n",
     "Line 7: warning: begin is given again (first on line 6)"},
};

class ScriptPitfall : public ProductionFileCheck, public testing::WithParamInterface<Pitfall> {
protected:
    void SetUp() override
    {
        // The base SetUp must run first: it creates the tiny production whose script.txt is
        // overwritten next.
        ProductionFileCheck::SetUp();
        writeFileText(folder / "tiny/script.txt", cleanScript + GetParam().lines);
    }

    ProgramResult checkTinyStrictly() const
    {
        RunOptions options;
        options.strict = true;
        return runInProcess(folder / "tiny", [options] { return checkProduction(options); });
    }
};

TEST_F(ProductionFileCheck, ACleanScriptHasNoWarning)
{
    writeFileText(folder / "tiny/script.txt", cleanScript);
    const ProgramResult result = checkTiny();
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err.find("warning"), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "OK: 2 textures, 0 models, 2 effects\n");
}

// One script is checked twice. Plain, it passes with an OK line and exactly one line of err
// holding "warning"; strict, the same warning fails the run and a summary counts it.
TEST_P(ScriptPitfall, IsAWarningWithItsLineThatStrictTurnsIntoAnError)
{
    const ProgramResult result = checkTiny();
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // rfind from position 0 matches only at the start, so this checks that out begins with "OK: ".
    EXPECT_EQ(result.out.rfind("OK: ", 0), 0u) << result.out;
    const std::vector<std::string> lines = linesOf(result.err);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.find("warning") != std::string::npos; }),
              1)
        << result.err;
    EXPECT_NE(result.err.find(GetParam().warning), std::string::npos) << result.err;

    const ProgramResult strict = checkTinyStrictly();
    EXPECT_EQ(strict.exitCode, 1) << strict.err;
    EXPECT_EQ(strict.out, "");
    EXPECT_NE(strict.err.find(GetParam().warning), std::string::npos) << strict.err;
    EXPECT_NE(strict.err.find("1 warning, which --strict counts as errors"), std::string::npos) << strict.err;
}

// The test names come from Pitfall::name, so each name must be unique and made only of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Warnings, ScriptPitfall, testing::ValuesIn(pitfalls),
                         [](const testing::TestParamInfo<Pitfall>& info) { return std::string(info.param.name); });

// --check builds every shader in force, as a load would, and names the file and line of each
// problem.
const std::string shaderSettings = "settings { title = \"shaders\" length = 1000 }\n";

std::string shaderEffect(const std::string& name, const std::string& file, const std::string& extra = "")
{
    return "effect ( \"shader_standard\" ) { name = \"" + name + "\" begin = 0 end = 100 layer = 1\n  file = \"" +
           file + "\"\n" + extra + "}\n";
}

TEST_F(ProductionCheckTest, ShadersThatBuildAreOk)
{
    // level = 0.5 sets the float uniform level that a.glsl declares.
    write("script.txt", shaderSettings + shaderEffect("a", "shaders/a.glsl", "  level = 0.5\n"));
    write("shaders/a.glsl", "uniform float level;\nvoid main() { gl_FragColor = vec4(level); }\n");
    const ProgramResult result = check();
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "OK: 0 textures, 0 models, 1 effect\n");
}

TEST_F(ProductionCheckTest, NamesTheFileAndLineOfEveryShaderError)
{
    write("script.txt", shaderSettings + shaderEffect("broken", "shaders/broken.glsl") +
                            shaderEffect("keyed", "shaders/keyed.glsl", "  speed = 1\n  sped = 2\n") +
                            shaderEffect("missing", "shaders/missing.glsl") +
                            shaderEffect("blended", "shaders/keyed.glsl", "  blend = \"over\"\n"));
    // The shader's fourth line uses the undeclared name 'nothing', so the compiler's error must be
    // reported as broken.glsl:4.
    write("shaders/broken.glsl", "// a comment\nvoid main()\n{\n    gl_FragColor = vec4(nothing);\n}\n");
    // keyed.glsl declares speed and centre, so 'sped' matches no uniform while speed is accepted.
    write("shaders/keyed.glsl", "uniform float speed;\nuniform vec2 centre;\nvoid main() { gl_FragColor = vec4(speed); }\n");
    const ProgramResult result = check();
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
    const std::string& err = result.err;
    EXPECT_NE(err.find("shaders/broken.glsl:4:"), std::string::npos) << err;
    // The message lists every uniform of the shader, in the order declared, with its type.
    EXPECT_NE(err.find("Line 8: shader 'shaders/keyed.glsl' has no float or vector uniform 'sped'; its uniforms: "
                       "speed (float), centre (vec2)"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("Cannot read shader from 'shaders/missing.glsl'"), std::string::npos) << err;
    EXPECT_NE(err.find("Line 16: blend must be none, alpha, add or multiply, not 'over'"), std::string::npos) << err;
}

} // namespace

namespace {

TEST_F(ProductionCheckTest, NamesEveryTrackFileMissingOrDamagedAndPassesGoodOnes)
{
    write("script.txt", "settings { bpm = 120 length = 1000 }\n"
                        "effect ( \"television\" ) { name = \"a\" begin = 0 end = 10 layer = 1 alpha = track ( \"good\" ) }\n"
                        "effect ( \"television\" ) { name = \"b\" begin = 0 end = 10 layer = 2\n"
                        "  alpha = track ( \"fade:gone\" ) }\n"
                        "effect ( \"television\" ) { name = \"c\" begin = 0 end = 10 layer = 3 alpha = track ( \"bad\" ) }\n");
    // A valid track file with one key, at time 0 and value 1.0.
    const std::vector<unsigned char> good = encodeTrackFile({{0, 1.0f}});
    write("sync_good.track", std::string(good.begin(), good.end()));
    std::vector<unsigned char> bad = encodeTrackFile({{0, 1.0f}});
    // Changing the final byte is enough to damage the file; the expected message shows it is read
    // as the interpolation of key 1.
    bad.back() = 7;
    write("sync_bad.track", std::string(bad.begin(), bad.end()));
    const ProgramResult result = check();
    EXPECT_EQ(result.exitCode, 1);
    const std::vector<std::string> errors = linesOf(result.err);
    // The good track adds no line; the notice about music comes first, then one line per failing
    // track, in script order. The name "fade:gone" is looked for as sync_fade-3Agone.track.
    EXPECT_EQ(errors, (std::vector<std::string>{
                          "No music named: the demo runs on a silent clock.",
                          "Cannot read track 'fade:gone' (line 4) from 'sync_fade-3Agone.track': No such file or directory",
                          "Cannot read track 'bad' (line 5) from 'sync_bad.track': the file is damaged: key 1 has "
                          "interpolation 7, where 0 to 3 (step, linear, smooth, ramp) are known"}))
        << result.err;

    // With only the good track left the check passes, so the failure above came from the other two
    // tracks alone.
    write("script.txt", "settings { bpm = 120 length = 1000 }\n"
                        "effect ( \"television\" ) { name = \"a\" begin = 0 end = 10 layer = 1 alpha = track ( \"good\" ) }\n");
    const ProgramResult clean = check();
    EXPECT_EQ(clean.exitCode, 0) << clean.err;
}

} // namespace
