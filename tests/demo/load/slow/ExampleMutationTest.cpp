// Mutants of the example production's files (flipped bytes, cut files, absurd header fields),
// each run through --check and some through a short --capture: the program ends with 0 or with 1
// and a message, never a crash, a sanitizer report or a hang.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <random>
#include <string>

#include "support/MalformedFiles.h"
#include "support/RunProgram.h"
#include "support/TempDirectory.h"

namespace fs = std::filesystem;

namespace {

constexpr int MutantsPerFile = 40;
// Every this many mutants also plays in a capture, cut to a moment of the demo.
constexpr int CaptureEvery = 8;

struct Target {
    const char* label;
    const char* file;  // in the production
    const char* named; // what a refusal's message holds: the file, or the line for the script
};

void PrintTo(const Target& target, std::ostream* out)
{
    *out << target.file;
}

// A damaged archive may be refused for any entry in it, so its message is only asked for.
const Target targets[] = {
    {"script", "script.txt", "Line "},
    {"png", "data/graphics/logo.png", "logo.png"},
    {"jpeg", "data/graphics/sky.jpg", "sky.jpg"},
    {"model", "models/beacon.3ds", "beacon.3ds"},
    {"tune", "data/music/glasswake.mod", "glasswake.mod"},
    {"shader", "data/shaders/aurora.glsl", "aurora.glsl"},
    {"archive", "data.dat", ""},
};

Bytes mutated(Bytes bytes, std::mt19937& random)
{
    if (bytes.empty()) {
        return bytes;
    }
    const auto anywhere = [&] { return std::uniform_int_distribution<std::size_t>(0, bytes.size() - 1)(random); };
    switch (random() % 3) {
    case 0: // a few flipped bytes
        for (int i = 0; i < 4; ++i) {
            bytes[anywhere()] ^= static_cast<std::uint8_t>(1u << (random() % 8));
        }
        break;
    case 1: // cut short
        bytes.resize(anywhere());
        break;
    default: { // an absurd number where headers live
        const std::size_t at = std::uniform_int_distribution<std::size_t>(0, std::min<std::size_t>(bytes.size(), 96) - 1)(random);
        const std::uint8_t fill = random() % 2 == 0 ? 0xFF : 0x00;
        for (std::size_t i = at; i < std::min(bytes.size(), at + 4); ++i) {
            bytes[i] = fill;
        }
    }
    }
    return bytes;
}

// The example without its archive, so that the files themselves are read, unless the archive is
// what is mutated; its script can be cut to a short span for captures.
void copyExample(const fs::path& to, const Target& target)
{
    fs::copy(fs::path(DEMOPLAYER_SOURCE_DIR) / "examples" / "glasswake", to, fs::copy_options::recursive);
    if (std::string(target.label) != "archive") {
        fs::remove(to / "data.dat");
    }
}

void shortenDemo(const fs::path& script)
{
    std::string text = readFileText(script);
    const std::size_t at = text.find("length = ");
    if (at != std::string::npos) {
        text.replace(at, text.find('\n', at) - at, "length = 300");
    }
    writeFileText(script, text);
}

void expectEndsCleanly(const ProgramResult& result, const Target& target, const std::string& what)
{
    EXPECT_FALSE(result.timedOut) << what;
    EXPECT_TRUE(result.exitCode == 0 || result.exitCode == 1) << what << " exit " << result.exitCode << "\n" << result.err;
    if (result.exitCode == 1) {
        EXPECT_FALSE(result.err.empty()) << what;
        EXPECT_NE(result.err.find(target.named), std::string::npos) << what << "\n" << result.err;
    }
    for (const char* report : {"Sanitizer", "runtime error:", "LeakSanitizer"}) {
        EXPECT_EQ(result.err.find(report), std::string::npos) << what << "\n" << result.err;
    }
}

class ExampleMutation : public ::testing::TestWithParam<Target> {};

TEST_P(ExampleMutation, EndsWithZeroOrOneAndNeverCrashes)
{
    const Target& target = GetParam();
    TempDirectory folder;
    const fs::path production = folder / "glasswake";
    copyExample(production, target);
    const Bytes original = readFileBytes(production / target.file);
    std::mt19937 random(static_cast<std::uint32_t>(std::hash<std::string>()(target.label)));
    for (int mutant = 0; mutant < MutantsPerFile; ++mutant) {
        writeFileBytes(production / target.file, mutated(original, random));
        const std::string what = std::string(target.file) + " mutant " + std::to_string(mutant);
        ProgramRun check = headlessDemoplayer({"--check", production.string()});
        check.timeout = std::chrono::seconds(30);
        expectEndsCleanly(runProgram(check), target, what + " --check");
        if (mutant % CaptureEvery == 0 && std::string(target.label) != "script") {
            const Bytes script = readFileBytes(production / "script.txt");
            shortenDemo(production / "script.txt");
            ProgramRun capture = headlessDemoplayer({"--capture", (folder / "frames").string(), "--fps", "10",
                                                     production.string()});
            capture.timeout = std::chrono::seconds(30);
            fs::create_directories(folder / "frames");
            expectEndsCleanly(runProgram(capture), target, what + " --capture");
            fs::remove_all(folder / "frames");
            writeFileBytes(production / "script.txt", script);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Glasswake, ExampleMutation, ::testing::ValuesIn(targets),
                         [](const ::testing::TestParamInfo<Target>& info) { return std::string(info.param.label); });

} // namespace
