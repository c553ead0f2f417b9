// The bundled example production: it loads cleanly and shows every kind of effect.

#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/RunProgram.h"
#include "support/TempDirectory.h"

namespace fs = std::filesystem;

namespace {

// The path is built from the source-directory macro, so it does not depend on the directory the
// tests run from.
const fs::path example = fs::path(DEMOPLAYER_SOURCE_DIR) / "examples/glasswake";

// quoted tells a string's contents apart from a keyword or punctuation with the same text, so a
// "{" inside quotes never opens a block.
struct Token {
    std::string text;
    bool quoted = false;
};

// The script's tokens: quoted strings, runs of name or number characters, and single
// punctuation marks; comments run from '#' to the end of the line.
std::vector<Token> tokenize(const std::string& script)
{
    std::vector<Token> tokens;
    // Dots and hyphens belong to words, so decimal and negative numbers stay single tokens; a full
    // stop standing alone becomes the word ".".
    const auto isWordCharacter = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '.' || c == '-';
    };
    std::size_t at = 0;
    while (at < script.size()) {
        const char c = script[at];
        if (std::isspace(static_cast<unsigned char>(c)) != 0) {
            ++at;
        } else if (c == '#') {
            // A comment with no newline after it runs to the end of the script.
            at = script.find('\n', at);
            at = at == std::string::npos ? script.size() : at;
        } else if (c == '"') {
            // Strings have no escapes. An unterminated string is reported and takes the rest of
            // the script.
            const std::size_t close = script.find('"', at + 1);
            EXPECT_NE(close, std::string::npos) << "unterminated string at byte " << at;
            const std::size_t end = close == std::string::npos ? script.size() : close;
            tokens.push_back({script.substr(at + 1, end - at - 1), true});
            at = end + 1;
        } else if (isWordCharacter(c)) {
            const std::size_t start = at;
            while (at < script.size() && isWordCharacter(script[at])) {
                ++at;
            }
            tokens.push_back({script.substr(start, at - start), false});
        } else {
            tokens.push_back({std::string(1, c), false});
            ++at;
        }
    }
    return tokens;
}

// Only unquoted tokens match, and an index past the end is simply no match, so callers can look
// ahead without bounds checks.
bool isWord(const std::vector<Token>& tokens, std::size_t at, const std::string& word)
{
    return at < tokens.size() && !tokens[at].quoted && tokens[at].text == word;
}

struct Declaration {
    std::string type;
    std::string name;
    long begin = 0;
    long end = 0;
};

// Effect declarations that enter the timeline: those not switched off by a full stop after
// their block. A later declaration of a name replaces the earlier.
std::map<std::string, Declaration> enteredEffects(const std::string& script)
{
    const std::vector<Token> tokens = tokenize(script);
    std::map<std::string, Declaration> effects;
    // A header is five tokens, effect ( "type" ) {, so the scan ends when fewer than five are
    // left.
    for (std::size_t at = 0; at + 4 < tokens.size(); ++at) {
        if (!isWord(tokens, at, "effect") || !isWord(tokens, at + 1, "(") || !tokens[at + 2].quoted ||
            !isWord(tokens, at + 3, ")") || !isWord(tokens, at + 4, "{")) {
            continue;
        }
        Declaration effect{tokens[at + 2].text, "", 0, 0};
        std::size_t position = at + 5;
        // Key-value pairs are read three tokens at a time while the middle one is "=". layer is
        // skipped, and any other key stops the reading, because its value may be nested, like a
        // curve.
        for (; position + 2 < tokens.size() && isWord(tokens, position + 1, "="); position += 3) {
            const std::string& key = tokens[position].text;
            const std::string& value = tokens[position + 2].text;
            if (key == "name") {
                effect.name = value;
            } else if (key == "begin") {
                effect.begin = std::stol(value);
            } else if (key == "end") {
                effect.end = std::stol(value);
            } else if (key != "layer") {
                break;
            }
        }
        // Starting at depth 1 for the header's brace, the scan ends one token past the matching
        // closing brace, or at the end of the tokens.
        int depth = 1;
        while (depth > 0 && position < tokens.size()) {
            depth += isWord(tokens, position, "{") ? 1 : isWord(tokens, position, "}") ? -1 : 0;
            ++position;
        }
        EXPECT_EQ(depth, 0) << "effect \"" << effect.name << "\" has no closing brace";
        // A full stop right after the block switches the declaration off; otherwise it replaces
        // any earlier declaration with the same name.
        if (!isWord(tokens, position, ".")) {
            effects[effect.name] = effect;
        }
        // The loop's increment then resumes just after the block.
        at = position - 1;
    }
    return effects;
}

TEST(ScriptReading, SwitchedOffAndReplacedEffectsDoNotCount)
{
    // Trace: the commented fire yields no tokens, and television "a" replaces viewport "a".
    // Scissor "off" is dropped by its full stop, and metaballs "never" enters though its begin
    // follows its end. Sequence "last" enters too, so three remain.
    const std::string script = "# effect ( \"fire\" ) { name = \"commented\" }\n"
                               "effect ( \"viewport\" ) { name = \"a\" begin = 0 end = 10 layer = 1 width = 4 }\n"
                               "effect ( \"scissor\" ) { name = \"off\" begin = 0 end = 10 x = 0 } .\n"
                               "effect ( \"television\" ) { name = \"a\" begin = 5 end = 9 alpha = curve ( \"linear\" )"
                               " { time = 0 value = 0.5 } }\n"
                               "effect ( \"metaballs\" ) { name = \"never\" begin = 9 end = 8 a = 0 }\n"
                               "effect ( \"sequence\" ) { name = \"last\" begin = 1 end = 1 }";
    const std::map<std::string, Declaration> effects = enteredEffects(script);
    ASSERT_EQ(effects.size(), 3u);
    EXPECT_EQ(effects.at("a").type, "television");
    EXPECT_EQ(effects.at("a").begin, 5);
    EXPECT_EQ(effects.at("never").end, 8);
    EXPECT_EQ(effects.at("last").type, "sequence");
}

TEST(Glasswake, ChecksCleanWithEveryEffectItDeclares)
{
    // The player runs headless in check mode on the example directory. A nonzero exit fails at
    // once and prints both output streams.
    const ProgramResult result = runProgram(headlessDemoplayer({"--check", example.string()}));
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    const std::size_t effects = enteredEffects(readFileText(example / "script.txt")).size();
    EXPECT_NE(result.out.find("OK: "), std::string::npos) << result.out;
    // The reported effect count must match the parser's count: with, say, 40 entered effects, the
    // output must contain ", 40 effects" followed by a newline.
    EXPECT_NE(result.out.find(", " + std::to_string(effects) + " effects\n"), std::string::npos) << result.out;
}

TEST(GlasswakeScript, UsesAllTwentyTwoEffectTypes)
{
    const std::set<std::string> allTypes = {
        "framebuffer_clear", "viewport",           "scissor",          "stencil_status",      "fade_standard",
        "fade_crossfade",    "bitmap_standard",    "bitmap_blur",      "blur_standard",       "blur_radial",
        "blur_motion",       "distortion_pixelize", "distortion_standard", "distortion_water", "scene_standard",
        "metaballs",         "fire",               "particle_expansion", "abstract01",         "television",
        "sequence",          "shader_standard"};
    // A repeated type name would collapse in the set and fail here.
    ASSERT_EQ(allTypes.size(), 22u);

    // Counted only when the effect can be drawn: its window is not empty.
    std::set<std::string> used;
    for (const auto& [name, effect] : enteredEffects(readFileText(example / "script.txt"))) {
        // Begin equal to end still counts. Since names key the map, only each name's last
        // declaration contributes its type.
        if (effect.begin <= effect.end) {
            used.insert(effect.type);
        }
    }
    EXPECT_EQ(used, allTypes);
}

} // namespace
