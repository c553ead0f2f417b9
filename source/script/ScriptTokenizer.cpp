/*
 * Reads a script held as one string, with CR LF pairs folded to LF, through a single cursor that
 * the try, expect and read methods move forward. tryToken and the typed readers skip blanks and
 * consume tokens; a failed tryToken stops after those blanks, so the caller can test another
 * literal at the same place. Errors are thrown as ScriptError with a line number, which
 * lineNumberAt counts lazily from a cache. Their detail is built from the current token, the last
 * number read, the last matched word and the stack of open blocks. Musical times need setTempo to
 * have given a tempo first.
 */
#include "script/ScriptTokenizer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "script/ScriptError.h"

namespace {

bool isBlank(int c)
{
    // Takes an int so that peek()'s endOfFile value is simply not blank.
    return c == ' ' || c == '\t' || c == '\n';
}

bool isDigit(int c)
{
    return c >= '0' && c <= '9';
}

bool isPunctuation(char c)
{
    // The double quote and '#' count as punctuation, so a word ends at them and each stands alone
    // as a one-character token.
    return std::string_view("(){}=,\"#").find(c) != std::string_view::npos;
}

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Long enough for any key or number; a runaway token is cut.
constexpr std::size_t LongestShownToken = 40;

// The script is read as a text stream would read it on the system it was written for.
std::string withLineFeeds(std::string_view scriptText)
{
    std::string text;
    text.reserve(scriptText.size());
    for (std::size_t i = 0; i < scriptText.size(); ++i) {
        // Only the CR of a CR LF pair is dropped; "a\r\nb" becomes "a\nb" while "a\rb" is copied
        // as it is.
        if (scriptText[i] == '\r' && i + 1 < scriptText.size() && scriptText[i + 1] == '\n') {
            continue;
        }
        text.push_back(scriptText[i]);
    }
    return text;
}

} // namespace

ScriptTokenizer::ScriptTokenizer(std::string_view scriptText) : text(withLineFeeds(scriptText)) {}

int ScriptTokenizer::lineNumber() const
{
    return lineNumberAt(cursor);
}

int ScriptTokenizer::lineNumberAt(std::size_t position) const
{
    // Clamping lets a caller pass a position past the end and get the last line.
    position = std::min(position, text.size());
    // Declarations ask in ascending order, so counting on from the last answer keeps a whole
    // script linear.
    if (position < countedTo) {
        // A position behind the cached one restarts the count from the start: asking for 500 and
        // then 100 counts 0 to 100 again.
        countedTo = 0;
        lineFeedsBefore = 0;
    }
    const auto from = text.begin() + static_cast<std::ptrdiff_t>(countedTo);
    const auto to = text.begin() + static_cast<std::ptrdiff_t>(position);
    lineFeedsBefore += static_cast<int>(std::count(from, to, '\n'));
    countedTo = position;
    return 1 + lineFeedsBefore;
}

void ScriptTokenizer::fail(const std::string& message, const std::string& detail) const
{
    failAt(cursor, message, detail);
}

void ScriptTokenizer::failAt(std::size_t position, const std::string& message, const std::string& detail) const
{
    throw ScriptError(lineNumberAt(position), message, detail);
}

std::string shownToken(const std::string& token)
{
    return token.empty() ? "the end of the file" : "'" + token + "'";
}

std::string ScriptTokenizer::tokenAt(std::size_t position) const
{
    // Blanks are skipped on a local copy of the position; nothing moves the cursor, since this
    // only builds error text.
    while (position < text.size() && isBlank(text[position])) {
        ++position;
    }
    if (position >= text.size()) {
        return "";
    }
    if (isPunctuation(text[position])) {
        return text.substr(position, 1);
    }
    std::size_t end = position;
    // A long word is cut after LongestShownToken characters, so a 60-letter word shows only its
    // first 40.
    while (end < text.size() && !isBlank(text[end]) && !isPunctuation(text[end]) &&
           end - position < LongestShownToken) {
        ++end;
    }
    return text.substr(position, end - position);
}

std::string ScriptTokenizer::numberProblemHere() const
{
    std::size_t position = cursor;
    while (position < text.size() && isBlank(text[position])) {
        ++position;
    }
    // The number explains the failure only when the failing token starts exactly where that number
    // ended. Because lastNumber.end starts at npos, nothing matches before the first number is
    // read.
    if (lastNumber.end != position) {
        return "";
    }
    // The number and what stands right behind it, as one token: "512px", "1,".
    const std::string junk = tokenAt(lastNumber.end);
    // Example: readInt on "512px" stops at 'p' with 512, junk is "px", and the problem reads
    // "'512px': an integer is expected for" the key.
    const std::string token = text.substr(lastNumber.start, lastNumber.end - lastNumber.start) + junk;
    std::string problem = shownToken(token) + ": " + lastNumber.expected + " is expected";
    if (!lastNumber.key.empty()) {
        problem += " for " + lastNumber.key;
    }
    if (junk == "\"") {
        problem += ", not a string";
    }
    // For "1.5" read as an integer, readInt stops at '.', tokenAt gives ".5", and the joined "1.5"
    // gets ", without a fraction".
    if (std::string_view(lastNumber.expected) == "an integer" && token.find('.') != std::string::npos) {
        problem += ", without a fraction";
    }
    return problem;
}

std::string ScriptTokenizer::insideBlock() const
{
    if (blocks.empty()) {
        return "";
    }
    // Only the innermost block is named; its line is counted from the cursor position recorded
    // when the Block was made.
    return ", inside the " + blocks.back().what + " that opens on line " +
           std::to_string(lineNumberAt(blocks.back().position));
}

ScriptTokenizer::Block::Block(ScriptTokenizer& tokenizer, std::string what) : tokenizer(tokenizer)
{
    tokenizer.blocks.push_back({std::move(what), tokenizer.cursor});
}

ScriptTokenizer::Block::~Block()
{
    // pop_back removes the newest entry, which is this Block's own as long as Blocks end in
    // reverse order of their making, as scoped locals do, also while a ScriptError unwinds.
    tokenizer.blocks.pop_back();
}

void ScriptTokenizer::noteNumber(std::size_t start, const char* expected)
{
    // The key stored is the last word tryToken matched, so the problem text names the key this
    // number belongs to.
    lastNumber = {start, cursor, expected, matchedWord};
}

int ScriptTokenizer::peek() const
{
    // Bytes are read as unsigned char so one at 0x80 or above stays positive and is never taken
    // for endOfFile.
    return cursor < text.size() ? static_cast<unsigned char>(text[cursor]) : endOfFile;
}

int ScriptTokenizer::get()
{
    const int c = peek();
    if (c != endOfFile) {
        ++cursor;
    }
    return c;
}

void ScriptTokenizer::skipBlanks()
{
    while (isBlank(peek())) {
        ++cursor;
    }
}

bool ScriptTokenizer::tryToken(std::string_view literal)
{
    skipBlanks();
    if (peek() == endOfFile) {
        const std::string where = blocks.empty() ? "" : insideBlock().substr(2) + ": a '}' is missing";
        fail("Unexpected end of file", where.empty() ? "the file ends where more is expected" : "the file ends " + where);
    }
    if (text.compare(cursor, literal.size(), literal) != 0) {
        return false;
    }
    cursor += literal.size();
    // Only literals starting with a letter become matchedWord, so "=" or "(" never replace the key
    // name that messages cite.
    if (isLetter(literal.front())) {
        matchedWord = literal;
    }
    return true;
}

void ScriptTokenizer::expectToken(std::string_view literal)
{
    // Taken before tryToken skips blanks, so wordEnd == cursor afterwards means no blank stood
    // between the earlier word and the failing text.
    const std::size_t wordEnd = cursor;
    if (tryToken(literal)) {
        return;
    }
    const std::string found = tokenHere();
    const std::string numberProblem = numberProblemHere();
    // The number's problem is used only when the text found is a word, such as "px", rather than
    // punctuation or the end of the file.
    if (!numberProblem.empty() && !found.empty() && !isPunctuation(found.front())) {
        fail("error parsing token '" + std::string(literal) + "'", numberProblem + insideBlock());
    }
    // "titles" reads the key title and then finds "s" where "=" must follow.
    const bool rightAfterWord = wordEnd == cursor && !matchedWord.empty() && wordEnd >= matchedWord.size() &&
                                text.compare(wordEnd - matchedWord.size(), matchedWord.size(), matchedWord) == 0;
    // For the titles example the detail reads "found 's' where '=' is expected right after title".
    fail("error parsing token '" + std::string(literal) + "'",
         "found " + shownToken(found) + " where '" + std::string(literal) + "' is expected" +
             (rightAfterWord ? " right after " + matchedWord : "") + insideBlock());
}

bool ScriptTokenizer::atEnd()
{
    skipBlanks();
    return peek() == endOfFile;
}

bool ScriptTokenizer::readDigit(int& digit)
{
    if (!isDigit(peek())) {
        return false;
    }
    // The cursor moves only after a digit is confirmed, so a non-digit stays in place for the next
    // token test.
    digit = get() - '0';
    return true;
}

std::int32_t ScriptTokenizer::readInt()
{
    skipBlanks();
    const std::size_t start = cursor;
    const bool negative = peek() == '-';
    if (negative) {
        ++cursor;
    }
    // Every value lands in a 32-bit field: a number past it is an error, not a wrap.
    const std::uint64_t limit = negative ? std::uint64_t{1} << 31 : (std::uint64_t{1} << 31) - 1;
    std::uint64_t value = 0;
    bool fits = true;
    int digit = 0;
    while (readDigit(digit)) {
        value = value * 10u + static_cast<std::uint64_t>(digit);
        // Clamping keeps a long run of digits from overflowing the 64-bit sum while all of them
        // are still consumed and shown. "2147483648" passes the positive limit and fails;
        // "-2147483648" meets the negative limit exactly and is accepted.
        if (value > limit) {
            fits = false;
            value = limit;
        }
    }
    if (!fits) {
        failAt(start, "number " + text.substr(start, cursor - start) + " does not fit in 32 bits",
               (matchedWord.empty() ? std::string("it") : matchedWord) +
                   " takes an integer from -2147483648 to 2147483647");
    }
    noteNumber(start, "an integer");
    // The sign is applied in 64 bits, since 2147483648 has no positive 32-bit form before
    // negation.
    return static_cast<std::int32_t>(negative ? -static_cast<std::int64_t>(value) : static_cast<std::int64_t>(value));
}

template <typename Number>
Number ScriptTokenizer::readDecimal()
{
    const bool negative = peek() == '-';
    if (negative) {
        ++cursor;
    }
    Number value = 0;
    int digit = 0;
    while (readDigit(digit)) {
        value = value * Number(10) + static_cast<Number>(digit);
    }
    if (peek() == '.') {
        ++cursor;
        Number divisor = 1;
        while (readDigit(digit)) {
            divisor *= Number(10);
            // Each fraction digit is scaled by its own power of ten: "0.25" adds 2/10 and then
            // 5/100.
            value = value + static_cast<Number>(digit) / divisor;
        }
    }
    return negative ? -value : value;
}

char ScriptTokenizer::musicalUnitHere() const
{
    // Only looks ahead, so when no unit is found readInt reads the same characters.
    std::size_t position = cursor;
    if (position < text.size() && text[position] == '-') {
        ++position;
    }
    std::size_t digits = 0;
    const auto skipDigits = [&] {
        while (position < text.size() && isDigit(text[position])) {
            ++position;
            ++digits;
        }
    };
    skipDigits();
    if (position < text.size() && text[position] == '.') {
        ++position;
        skipDigits();
    }
    if (digits == 0 || position >= text.size() || (text[position] != 'b' && text[position] != 'r')) {
        return 0;
    }
    const std::size_t after = position + 1;
    // A letter, digit or underscore after the unit letter makes it part of a word: "16bpm" gives
    // 0, and readInt then reads 16.
    if (after < text.size() && (isDigit(text[after]) || text[after] == '_' || isLetter(text[after]))) {
        return 0;
    }
    return text[position];
}

double ScriptTokenizer::readMusicalTime(char unit)
{
    const std::size_t start = cursor;
    // In doubles: a time in beats is worth more digits than a float keeps.
    const double value = readDecimal<double>();
    // The unit letter is consumed before the tempo check so the error span quotes the whole time,
    // as in "'16b'".
    ++cursor; // the unit
    const char* counted = unit == 'b' ? "beats" : "rows";
    if (!tempo.hasTempo()) {
        failAt(start, "Error while parsing a time",
               shownToken(text.substr(start, cursor - start)) + " counts " + counted +
                   ", but the settings give no bpm before this line");
    }
    return unit == 'b' ? tempo.beatsToMilliseconds(value) : tempo.rowsToMilliseconds(value);
}

double ScriptTokenizer::readDuration()
{
    skipBlanks();
    const char unit = musicalUnitHere();
    return unit == 0 ? readInt() : readMusicalTime(unit);
}

std::int32_t ScriptTokenizer::readTime()
{
    skipBlanks();
    const char unit = musicalUnitHere();
    if (unit == 0) {
        return readInt();
    }
    const std::size_t start = cursor;
    // Rounding comes before the range check, so 2147483647.4 is accepted as 2147483647.
    const double milliseconds = std::round(readMusicalTime(unit));
    // The negated form also rejects a NaN, which fails both comparisons.
    if (!(milliseconds >= std::numeric_limits<std::int32_t>::min() &&
          milliseconds <= std::numeric_limits<std::int32_t>::max())) {
        failAt(start, "time " + text.substr(start, cursor - start) + " does not fit in 32 bits",
               "it comes to " + std::to_string(std::llround(milliseconds)) +
                   " milliseconds; a time runs from -2147483648 to 2147483647");
    }
    return static_cast<std::int32_t>(milliseconds);
}

float ScriptTokenizer::readFloat()
{
    skipBlanks();
    const std::size_t start = cursor;
    const float value = readDecimal<float>();
    noteNumber(start, "a number");
    return value;
}

std::string ScriptTokenizer::readString()
{
    expectToken("\"");
    const std::size_t opening = cursor - 1;
    // The string runs to the next double quote with no escape, so it cannot contain a quote
    // character.
    const std::size_t closing = text.find('"', cursor);
    if (closing == std::string::npos) {
        // The cursor goes to the end first, so the error names the last line while the detail
        // names the line the string opened on.
        cursor = text.size();
        fail("Unexpected end of file",
             "the string that opens on line " + std::to_string(lineNumberAt(opening)) + " has no closing quote");
    }
    std::string value = text.substr(cursor, closing - cursor);
    cursor = closing + 1;
    return value;
}

std::string ScriptTokenizer::readIdentifier()
{
    skipBlanks();
    const auto wordCharacter = [](int c, bool first) {
        return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (!first && isDigit(c));
    };
    const std::size_t start = cursor;
    // cursor == start tells the lambda it is judging the first character, which may not be a
    // digit.
    while (wordCharacter(peek(), cursor == start)) {
        ++cursor;
    }
    return text.substr(start, cursor - start);
}

std::int32_t ScriptTokenizer::readIntValue()
{
    expectToken("=");
    return readInt();
}

std::int32_t ScriptTokenizer::readTimeValue()
{
    expectToken("=");
    return readTime();
}

double ScriptTokenizer::readDurationValue()
{
    expectToken("=");
    return readDuration();
}

float ScriptTokenizer::readFloatValue()
{
    expectToken("=");
    return readFloat();
}

std::string ScriptTokenizer::readStringValue()
{
    expectToken("=");
    return readString();
}

void ScriptTokenizer::expectBoolLetter(char expected, std::size_t wordStart)
{
    if (get() != static_cast<unsigned char>(expected)) {
        fail("", shownToken(tokenAt(wordStart)) + " stands where true or false is expected for " + matchedWord);
    }
}

bool ScriptTokenizer::readBoolValue()
{
    expectToken("=");
    skipBlanks();
    const std::size_t wordStart = cursor;
    const int first = peek();
    // Any first letter other than 't' is checked against "false": "yes" fails on its first letter
    // and the error shows 'yes'.
    const std::string_view word = first == 't' ? "true" : "false";
    for (const char letter : word) {
        expectBoolLetter(letter, wordStart);
    }
    return first == 't';
}

Color ScriptTokenizer::readColorValue()
{
    // The Block opens before "=" while matchedWord is still the key, so every error inside names
    // the colour's key and the line it opens on.
    const Block colour(*this, "colour ( red, green, blue ) of " + matchedWord);
    expectToken("=");
    expectToken("(");
    const float red = readFloat();
    expectToken(",");
    const float green = readFloat();
    expectToken(",");
    const float blue = readFloat();
    expectToken(")");
    return Color(red, green, blue, 1.0f);
}

void ScriptTokenizer::skipComment()
{
    const std::size_t lineFeed = text.find('\n', cursor);
    cursor = lineFeed == std::string::npos ? text.size() : lineFeed + 1;
}
