/*
 * Builds the second line of a parse error for a token that none of the current block's keys
 * accepts. describeUnexpected tries its cases in a fixed order: a number problem the tokenizer
 * reports, a header key written after the block's other keys, a section keyword inside an unclosed
 * block, a token that is not a word, and last an unknown word. That word gets the nearest known
 * key from nearestWord and the list of the block's keys. nearestWord ranks candidates by an edit
 * distance that ignores case.
 */
#include "script/UnexpectedToken.h"

#include <algorithm>
#include <cctype>
#include <numeric>

#include "script/ScriptTokenizer.h"

namespace {

constexpr std::string_view sectionKeywords[] = {"settings", "graphic", "model", "effect"};

char lower(char c)
{
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// Edits between the two words, case ignored.
std::size_t distance(std::string_view a, std::string_view b)
{
    // Only one row of the edit table is kept. row[j] is the distance from the first i characters
    // of a to the first j of b, and diagonal holds the previous row's value at j-1. "modle"
    // against "model" gives 2, for the two swapped letters.
    std::vector<std::size_t> row(b.size() + 1);
    std::iota(row.begin(), row.end(), std::size_t{0});
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            const std::size_t change = lower(a[i - 1]) == lower(b[j - 1]) ? 0 : 1;
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + change});
            diagonal = above;
        }
    }
    return row[b.size()];
}

bool contains(std::span<const std::string_view> words, std::string_view word)
{
    return std::find(words.begin(), words.end(), word) != words.end();
}

bool startsLikeAWord(const std::string& token)
{
    return !token.empty() && std::isalpha(static_cast<unsigned char>(token.front())) != 0;
}

} // namespace

std::string_view nearestWord(std::string_view word, std::span<const std::string_view> known)
{
    // Short words are near every other short word: only a difference of case counts there.
    const std::size_t allowed = word.size() <= 2 ? 0 : std::max<std::size_t>(2, word.size() / 3);
    std::string_view nearest;
    // Starting one above the limit makes every candidate farther than allowed lose. "modle" has 5
    // letters, so it may be 2 edits off. The strict test keeps the first of equally near
    // candidates, in the block's order.
    std::size_t best = allowed + 1;
    for (const std::string_view candidate : known) {
        const std::size_t edits = distance(word, candidate);
        if (edits < best) {
            best = edits;
            nearest = candidate;
        }
    }
    return nearest;
}

std::string didYouMean(std::string_view word, std::span<const std::string_view> known)
{
    const std::string_view nearest = nearestWord(word, known);
    return nearest.empty() ? "" : " (did you mean " + std::string(nearest) + "?)";
}

std::string joined(std::span<const std::string_view> words)
{
    std::string text;
    for (const std::string_view word : words) {
        text += (text.empty() ? "" : ", ") + std::string(word);
    }
    return text;
}

std::string describeUnexpected(const ScriptTokenizer& tokenizer, const BlockKeys& block)
{
    const std::string numberProblem = tokenizer.numberProblemHere();
    // The tokenizer explains a malformed number itself, and that explanation wins over every key
    // list.
    if (!numberProblem.empty()) {
        return numberProblem;
    }
    const std::string token = tokenizer.tokenHere();
    const std::string shown = shownToken(token);
    if (contains(block.earlier, token)) {
        return shown + " must come before the keys of " + block.owner + ": " + joined(block.earlier) +
               " stand first";
    }
    // An empty insideBlock() is taken as being outside any block. Its text is appended to the
    // message as it stands.
    if (contains(sectionKeywords, token) && !tokenizer.insideBlock().empty()) {
        return shown + " starts a new section, but a '}' is missing before it" + tokenizer.insideBlock();
    }
    if (!startsLikeAWord(token)) {
        const bool inBlock = !tokenizer.insideBlock().empty();
        return "found " + shown + " where a " + block.noun + (inBlock ? ", '#' or '}'" : " or '#'") +
               " is expected" + tokenizer.insideBlock();
    }
    const std::string text = shown + " is not a " + block.noun + " of " + block.owner + didYouMean(token, block.keys);
    if (block.keys.empty()) {
        return text + "; it has none";
    }
    return text + "; " + (block.keys.size() == 1 ? "the only " + block.noun + " is "
                                                 : "the " + block.noun + "s are ") +
           joined(block.keys);
}
