#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

class ScriptTokenizer;

// What a block of the script accepts, for saying what is wrong where it meets something else.
struct BlockKeys {
    std::string owner;                      // "the settings block", "bitmap_standard", ...
    std::string noun;                       // what the keys are: "key", "section", ...
    std::vector<std::string_view> keys;     // in the order the block tries them
    std::vector<std::string_view> earlier;  // keys that stand only before these (a declaration's header)
};

// The second line of an error at the cursor, where none of the block's keys, '#' or '}'
// stands: the token found and what was expected, with the nearest key when one is near.
std::string describeUnexpected(const ScriptTokenizer& tokenizer, const BlockKeys& block);

// The known word nearest to word, ignoring case, or "" when none is near enough to be meant.
std::string_view nearestWord(std::string_view word, std::span<const std::string_view> known);

// ", did you mean NEAR?" or "".
std::string didYouMean(std::string_view word, std::span<const std::string_view> known);

// "a, b, c".
std::string joined(std::span<const std::string_view> words);
