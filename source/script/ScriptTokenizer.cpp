#include "script/ScriptTokenizer.h"

#include <algorithm>

#include "script/ScriptError.h"

namespace {

bool isBlank(int c)
{
    return c == ' ' || c == '\t' || c == '\n';
}

bool isDigit(int c)
{
    return c >= '0' && c <= '9';
}

// The script is read as a text stream would read it on the system it was written for.
std::string withLineFeeds(std::string_view scriptText)
{
    std::string text;
    text.reserve(scriptText.size());
    for (std::size_t i = 0; i < scriptText.size(); ++i) {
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
    position = std::min(position, text.size());
    // Declarations ask in ascending order, so counting on from the last answer keeps a whole
    // script linear.
    if (position < countedTo) {
        countedTo = 0;
        lineFeedsBefore = 0;
    }
    const auto from = text.begin() + static_cast<std::ptrdiff_t>(countedTo);
    const auto to = text.begin() + static_cast<std::ptrdiff_t>(position);
    lineFeedsBefore += static_cast<int>(std::count(from, to, '\n'));
    countedTo = position;
    return 1 + lineFeedsBefore;
}

void ScriptTokenizer::fail(const std::string& message) const
{
    failAt(cursor, message);
}

void ScriptTokenizer::failAt(std::size_t position, const std::string& message) const
{
    throw ScriptError(lineNumberAt(position), message);
}

int ScriptTokenizer::peek() const
{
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
        fail("Unexpected end of file");
    }
    if (text.compare(cursor, literal.size(), literal) != 0) {
        return false;
    }
    cursor += literal.size();
    return true;
}

void ScriptTokenizer::expectToken(std::string_view literal)
{
    if (!tryToken(literal)) {
        fail("error parsing token '" + std::string(literal) + "'");
    }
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
        if (value > limit) {
            fits = false;
            value = limit;
        }
    }
    if (!fits) {
        failAt(start, "number " + text.substr(start, cursor - start) + " does not fit in 32 bits");
    }
    return static_cast<std::int32_t>(negative ? -static_cast<std::int64_t>(value) : static_cast<std::int64_t>(value));
}

float ScriptTokenizer::readFloat()
{
    skipBlanks();
    const bool negative = peek() == '-';
    if (negative) {
        ++cursor;
    }
    float value = 0.0f;
    int digit = 0;
    while (readDigit(digit)) {
        value = value * 10.0f + static_cast<float>(digit);
    }
    if (peek() == '.') {
        ++cursor;
        float divisor = 1.0f;
        while (readDigit(digit)) {
            divisor *= 10.0f;
            value = value + static_cast<float>(digit) / divisor;
        }
    }
    return negative ? -value : value;
}

std::string ScriptTokenizer::readString()
{
    expectToken("\"");
    const std::size_t closing = text.find('"', cursor);
    if (closing == std::string::npos) {
        cursor = text.size();
        fail("Unexpected end of file");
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

void ScriptTokenizer::expectBoolLetter(char expected)
{
    if (get() != static_cast<unsigned char>(expected)) {
        fail("");
    }
}

bool ScriptTokenizer::readBoolValue()
{
    expectToken("=");
    skipBlanks();
    const int first = get();
    const std::string_view rest = first == 't' ? "rue" : first == 'f' ? "alse" : "";
    if (rest.empty()) {
        fail("");
    }
    for (const char letter : rest) {
        expectBoolLetter(letter);
    }
    return first == 't';
}

Color ScriptTokenizer::readColorValue()
{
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
