/*
 * Reads an effect script loosely, just enough to list the effect declarations it enters into the
 * timeline. tokenize splits the text into quoted and unquoted tokens. enteredEffects walks those
 * tokens for effect headers, takes name, begin and end from the leading key-value pairs, skips the
 * rest of each block by counting braces, and leaves out any block followed by a full stop.
 * Unterminated strings and unclosed blocks fail the running test without stopping the scan.
 */
#include "examples/ExampleScript.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <vector>

namespace {

struct Token {
    std::string text;
    bool quoted = false;
};

// The script's tokens: quoted strings, runs of name or number characters, and single
// punctuation marks; comments run from '#' to the end of the line.
std::vector<Token> tokenize(const std::string& script)
{
    std::vector<Token> tokens;
    // '.' and '-' are word characters, so numbers such as 0.5 or -3 stay one token, and a full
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
            at = script.find('\n', at);
            at = at == std::string::npos ? script.size() : at;
        } else if (c == '"') {
            // No escapes are recognised: a string ends at the next quote, or at the end of the
            // script if there is none.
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

bool isWord(const std::vector<Token>& tokens, std::size_t at, const std::string& word)
{
    return at < tokens.size() && !tokens[at].quoted && tokens[at].text == word;
}

} // namespace

std::map<std::string, Declaration> enteredEffects(const std::string& script)
{
    const std::vector<Token> tokens = tokenize(script);
    std::map<std::string, Declaration> effects;
    // A header is five tokens, effect ( "type" ) {, so the scan stops when fewer than five remain.
    for (std::size_t at = 0; at + 4 < tokens.size(); ++at) {
        if (!isWord(tokens, at, "effect") || !isWord(tokens, at + 1, "(") || !tokens[at + 2].quoted ||
            !isWord(tokens, at + 3, ")") || !isWord(tokens, at + 4, "{")) {
            continue;
        }
        Declaration effect{tokens[at + 2].text, "", 0, 0};
        std::size_t position = at + 5;
        // Pairs are read three tokens at a time while the middle one is "=". layer is skipped, and
        // any other key ends the reading, because its value may be nested, as a curve is.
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
        // Depth starts at 1 for the header's brace, and quoted braces don't count. The loop stops
        // one token past the matching closing brace.
        int depth = 1;
        while (depth > 0 && position < tokens.size()) {
            depth += isWord(tokens, position, "{") ? 1 : isWord(tokens, position, "}") ? -1 : 0;
            ++position;
        }
        EXPECT_EQ(depth, 0) << "effect \"" << effect.name << "\" has no closing brace";
        if (!isWord(tokens, position, ".")) {
            effects[effect.name] = effect;
        }
        // The outer loop's increment then resumes at the token after the block, or at its full
        // stop.
        at = position - 1;
    }
    return effects;
}
