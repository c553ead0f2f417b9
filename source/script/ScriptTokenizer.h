#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "script/Color.h"
#include "script/MusicalTime.h"

// "'token'", or "the end of the file" for an empty one.
std::string shownToken(const std::string& token);

// The reading layer under the script parser. The parser asks whether the next token equals a
// literal; a "no" leaves the cursor where the token starts, so the next question sees it again.
// Line numbers are counted only when an error is raised or a declaration closes.
class ScriptTokenizer {
public:
    // CR LF pairs read as a single LF; a lone CR is an ordinary character.
    explicit ScriptTokenizer(std::string_view scriptText);

    // 1 + the line feeds before the cursor.
    int lineNumber() const;
    int lineNumberAt(std::size_t position) const;

    // Raise ScriptError with "Line N: " + message, N being the cursor's line (or position's),
    // and detail, what is wrong there, on a line of its own.
    [[noreturn]] void fail(const std::string& message, const std::string& detail) const;
    [[noreturn]] void failAt(std::size_t position, const std::string& message, const std::string& detail) const;

    // The token at the cursor (or position), blanks skipped: a run of characters up to a blank
    // or punctuation, or one punctuation character; empty at the end of the file.
    std::string tokenHere() const { return tokenAt(cursor); }
    std::string tokenAt(std::size_t position) const;
    // "" or, when the last number read ends at the cursor, what is wrong with it, for example
    // "'512px': an integer is expected for textureSizeX".
    std::string numberProblemHere() const;
    // "" or ", inside the BLOCK that opens on line N": the innermost block being read.
    std::string insideBlock() const;
    // The last key, keyword or other word tryToken matched.
    const std::string& lastWord() const { return matchedWord; }

    // While one lives, errors say that they stand inside the block it names.
    class Block {
    public:
        Block(ScriptTokenizer& tokenizer, std::string what);
        ~Block();
        Block(const Block&) = delete;
        Block& operator=(const Block&) = delete;

    private:
        ScriptTokenizer& tokenizer;
    };

    // Prefix test: "title" matches the start of "titles". Fails on end of file.
    bool tryToken(std::string_view literal);
    void expectToken(std::string_view literal);
    // Skips blanks; true when nothing but blanks is left.
    bool atEnd();

    // Missing digits read 0 and leave the text for the next token test; a number outside the
    // 32-bit range is an error.
    std::int32_t readInt();
    float readFloat();
    std::string readString();
    // Letters, digits and underscores, not starting with a digit; empty (nothing consumed)
    // when the next token is no such word.
    std::string readIdentifier();

    // A time: an integer of milliseconds, or a real with "b" (beats) or "r" (rows) right behind
    // it, turned into milliseconds with the tempo given so far. readDuration leaves a musical
    // time unrounded; readTime rounds it to the nearest millisecond.
    double readDuration();
    std::int32_t readTime();
    // The tempo that beat and row times count with: the settings' bpm and rowsPerBeat.
    void setTempo(const MusicalTime& given) { tempo = given; }
    const MusicalTime& currentTempo() const { return tempo; }

    // "=" followed by the value.
    std::int32_t readIntValue();
    std::int32_t readTimeValue();
    double readDurationValue();
    float readFloatValue();
    std::string readStringValue();
    bool readBoolValue();
    // "= ( r, g, b )"; alpha is always 1.
    Color readColorValue();

    // Up to and including the next line feed, or to the end.
    void skipComment();

    std::size_t position() const { return cursor; }

private:
    static constexpr int endOfFile = -1;

    int peek() const;
    int get();
    void skipBlanks();
    bool readDigit(int& digit);
    // Consumes the next character and fails with an empty message unless it is expected.
    void expectBoolLetter(char expected, std::size_t wordStart);
    // The unit letter of a musical time standing at the cursor ("16b", "-0.5r"), or 0.
    char musicalUnitHere() const;
    double readMusicalTime(char unit);
    // An optional minus, digits, and a fraction after a full stop, summed in Number.
    template <typename Number>
    Number readDecimal();
    // Remembers a number read from start to the cursor, for numberProblemHere.
    void noteNumber(std::size_t start, const char* expected);

    struct OpenBlock {
        std::string what;
        std::size_t position;
    };
    struct NumberRead {
        std::size_t start = 0;
        std::size_t end = std::string::npos;
        const char* expected = "";
        std::string key;
    };

    std::string text;
    std::size_t cursor = 0;
    std::vector<OpenBlock> blocks;
    NumberRead lastNumber;
    std::string matchedWord;
    MusicalTime tempo;
    // Where lineNumberAt last counted to, and the line feeds before that point.
    mutable std::size_t countedTo = 0;
    mutable int lineFeedsBefore = 0;
};
