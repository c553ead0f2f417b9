/*
 * Exercises the script tokenizer's reading rules. Each test builds a tokenizer over a short text,
 * calls one read or token method, and then checks either the result with the unread remainder or
 * the first line of the thrown ScriptError. The rest and errorText helpers turn the tokenizer's
 * position and its errors into strings, so table-driven cases can compare them directly. Cases
 * cover whitespace skipping, integer range limits, prefix matching of literals, strings without
 * escapes, booleans, colours, comments and line counting across CRLF endings.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "script/ScriptError.h"
#include "script/ScriptTokenizer.h"
#include "support/ScriptErrorText.h"

namespace {

// The unread part of text (which holds no CR, so positions match).
std::string rest(const ScriptTokenizer& tokenizer, const std::string& text)
{
    return text.substr(tokenizer.position());
}

// Runs one read and returns the first line of the ScriptError it throws, or "<no error>" if it
// returns normally, so a missing error never matches an expected message.
template <typename Read>
std::string errorText(Read&& read)
{
    try {
        read();
    } catch (const ScriptError& error) {
        return firstLine(error.what());
    }
    return "<no error>";
}

// One readInt case: the input text, the value expected and the text expected to remain unread.
struct IntCase {
    std::string text;
    std::int32_t value;
    std::string rest;
};

TEST(ScriptTokenizerTest, ReadIntStopsAtTheFirstNonDigit)
{
    // A minus with no digit after it is still consumed and yields 0, so "- 7" leaves " 7". A plus
    // is no sign, so "+5" reads 0 and consumes nothing. Leading zeros do not count against the
    // range, so "-0002147483648" still reaches the minimum.
    const IntCase cases[] = {
        {" \t\n42 ", 42, " "},
        {"12abc", 12, "abc"},
        {"-7}", -7, "}"},
        {"- 7", 0, " 7"},
        {"-x", 0, "x"},
        {"+5", 0, "+5"},
        {"", 0, ""},
        {"007", 7, ""},
        {"2147483647", std::numeric_limits<std::int32_t>::max(), ""},
        {"-2147483648", std::numeric_limits<std::int32_t>::min(), ""},
        {"-0002147483648", std::numeric_limits<std::int32_t>::min(), ""},
    };
    for (const IntCase& c : cases) {
        ScriptTokenizer tokenizer(c.text);
        EXPECT_EQ(tokenizer.readInt(), c.value) << c.text;
        EXPECT_EQ(rest(tokenizer, c.text), c.rest) << c.text;
    }
}

TEST(ScriptTokenizerTest, ReadIntRefusesNumbersPastThe32BitRange)
{
    for (const std::string text : {"2147483648", "-2147483649", "4294967297", "99999999999999999999999999"}) {
        ScriptTokenizer tokenizer("\n " + text + "}");
        try {
            tokenizer.readInt();
            ADD_FAILURE() << text << " was read";
        } catch (const ScriptError& error) {
            EXPECT_EQ(firstLine(error.what()), "Line 2: number " + text + " does not fit in 32 bits");
        }
    }
}

struct FloatCase {
    std::string text;
    float value;
    std::string rest;
};

TEST(ScriptTokenizerTest, ReadFloatHasNoExponentAndWorksInSinglePrecision)
{
    // A lone leading or trailing point still makes a number, and "1e3" stops before the e. A
    // missing number reads 0 and consumes nothing. 16777217 is 2^24 + 1, which a float cannot
    // hold, so accumulating in single precision rounds it to 2^24.
    const FloatCase cases[] = {
        {"1.5,", 1.5f, ","},
        {"  -2.75", -2.75f, ""},
        {"5.", 5.0f, ""},
        {".5", 0.5f, ""},
        {"-.25", -0.25f, ""},
        {"1e3", 1.0f, "e3"},
        {"0.1", 0.1f, ""},
        {"360)", 360.0f, ")"},
        {"+1", 0.0f, "+1"},
        {"abc", 0.0f, "abc"},
        // Digit by digit in single precision: the 7 is lost to rounding.
        {"16777217", 16777216.0f, ""},
    };
    for (const FloatCase& c : cases) {
        ScriptTokenizer tokenizer(c.text);
        EXPECT_FLOAT_EQ(tokenizer.readFloat(), c.value) << c.text;
        EXPECT_EQ(rest(tokenizer, c.text), c.rest) << c.text;
    }
}

TEST(ScriptTokenizerTest, MinusWithoutDigitsReadsNegativeZero)
{
    // The sign is kept even with no digits, so the result is -0, which compares equal to 0 and is
    // told apart only by signbit.
    ScriptTokenizer tokenizer("-x");
    const float value = tokenizer.readFloat();
    EXPECT_EQ(value, 0.0f);
    EXPECT_TRUE(std::signbit(value));
}

TEST(ScriptTokenizerTest, TryTokenIsAPrefixTestThatRewindsOnMismatch)
{
    const std::string text = " \n\ttitles = 1";
    ScriptTokenizer tokenizer(text);
    // Leading whitespace is consumed even when the match fails, so after a mismatch the position
    // sits at "titles", not at the start of the text.
    EXPECT_FALSE(tokenizer.tryToken("tile"));
    EXPECT_EQ(rest(tokenizer, text), "titles = 1");
    // A literal longer than the remaining text fails as an ordinary mismatch, not as an
    // end-of-file error, because non-blank text remains.
    EXPECT_FALSE(tokenizer.tryToken("titles = 12"));
    EXPECT_EQ(rest(tokenizer, text), "titles = 1");
    // Only a prefix has to match, so "title" succeeds inside "titles" and leaves the "s" unread.
    EXPECT_TRUE(tokenizer.tryToken("title"));
    EXPECT_EQ(rest(tokenizer, text), "s = 1");
}

TEST(ScriptTokenizerTest, ExpectTokenNamesTheLiteralOnTheLineOfTheOffendingToken)
{
    ScriptTokenizer tokenizer("name\n\n  \"x\"");
    tokenizer.expectToken("name");
    EXPECT_EQ(errorText([&] { tokenizer.expectToken("="); }), "Line 3: error parsing token '='");
}

TEST(ScriptTokenizerTest, TokenTestsAtTheEndFailOnTheLastLine)
{
    ScriptTokenizer tokenizer("a\n\n  ");
    EXPECT_TRUE(tokenizer.tryToken("a"));
    EXPECT_EQ(errorText([&] { tokenizer.tryToken("}"); }), "Line 3: Unexpected end of file");
    EXPECT_EQ(errorText([&] { tokenizer.expectToken("}"); }), "Line 3: Unexpected end of file");
    EXPECT_TRUE(tokenizer.atEnd());
}

TEST(ScriptTokenizerTest, StringsSpanLinesAndHaveNoEscapes)
{
    // The text is: = "first, a line feed, second\" rest. The backslash does not escape the quote,
    // so the string ends there and keeps the backslash. readStringValue consumes the "=" first.
    const std::string text = "= \"first\nsecond\\\" rest";
    ScriptTokenizer tokenizer(text);
    EXPECT_EQ(tokenizer.readStringValue(), "first\nsecond\\");
    EXPECT_EQ(rest(tokenizer, text), " rest");

    // Two adjacent quotes give an empty string, not an error.
    ScriptTokenizer empty("\"\"");
    EXPECT_EQ(empty.readString(), "");
}

TEST(ScriptTokenizerTest, StringErrors)
{
    ScriptTokenizer unterminated("\"open\n\nstill open");
    EXPECT_EQ(errorText([&] { unterminated.readString(); }), "Line 3: Unexpected end of file");
    ScriptTokenizer unquoted("\n logo\"");
    EXPECT_EQ(errorText([&] { unquoted.readString(); }), "Line 2: error parsing token '\"'");
}

struct BoolCase {
    std::string text;
    std::string outcome; // "true", "false" or the error text
};

TEST(ScriptTokenizerTest, ReadBoolValueAcceptsOnlyLowerCaseWordsAndFailsWithTheBarePrefix)
{
    // The word is matched as a prefix, so "trueX" reads true. A different word, wrong case, a
    // cut-off word or nothing after the "=" fails with a message that is only the line prefix,
    // citing the line where the word stands. A missing "=" gets the usual token error instead.
    const BoolCase cases[] = {
        {"= true", "true"},
        {"=\nfalse", "false"},
        {"= trueX", "true"},
        {"= yes", "Line 1: "},
        {"= True", "Line 1: "},
        {"= fals", "Line 1: "},
        {"\n=\n tru", "Line 3: "},
        {"= ", "Line 1: "},
        {"true", "Line 1: error parsing token '='"},
    };
    for (const BoolCase& c : cases) {
        ScriptTokenizer tokenizer(c.text);
        std::string outcome;
        try {
            outcome = tokenizer.readBoolValue() ? "true" : "false";
        } catch (const ScriptError& error) {
            outcome = firstLine(error.what());
        }
        EXPECT_EQ(outcome, c.outcome) << c.text;
    }
}

TEST(ScriptTokenizerTest, ColourValuesGetFullAlpha)
{
    // Blanks around parentheses and commas are optional, and only three components are read; alpha
    // is set to 1.
    ScriptTokenizer tokenizer("= ( 0.5, 0.25 ,1 )");
    const Color color = tokenizer.readColorValue();
    EXPECT_EQ(color.red, 0.5f);
    EXPECT_EQ(color.green, 0.25f);
    EXPECT_EQ(color.blue, 1.0f);
    EXPECT_EQ(color.alpha, 1.0f);

    ScriptTokenizer missingComma("= ( 1 2, 3 )");
    // The comma is missing after the 1, so the error names the ',' expected where the 2 stands.
    EXPECT_EQ(errorText([&] { missingComma.readColorValue(); }), "Line 1: error parsing token ','");
}

TEST(ScriptTokenizerTest, CommentsEndAfterTheLineFeedOrAtTheEnd)
{
    const std::string text = "# note\nkey # last";
    ScriptTokenizer tokenizer(text);
    // skipComment expects the "#" to have been read already. It consumes through the line feed, so
    // the next token starts on the following line. The second comment has no line feed and runs to
    // the end.
    EXPECT_TRUE(tokenizer.tryToken("#"));
    tokenizer.skipComment();
    EXPECT_EQ(rest(tokenizer, text), "key # last");
    EXPECT_TRUE(tokenizer.tryToken("key"));
    EXPECT_TRUE(tokenizer.tryToken("#"));
    tokenizer.skipComment();
    EXPECT_TRUE(tokenizer.atEnd());
}

TEST(ScriptTokenizerTest, CrLfReadsAsOneLineFeedWhileALoneCrIsNoBlank)
{
    ScriptTokenizer tokenizer("a\r\n\r\nb\r\n\rc");
    EXPECT_TRUE(tokenizer.tryToken("a"));
    EXPECT_TRUE(tokenizer.tryToken("b"));
    EXPECT_EQ(tokenizer.lineNumber(), 3);
    // The fourth line starts with a lone CR, which is not skipped as a blank, so "c" fails. The
    // CRLF before it was still consumed, moving the count to 4.
    EXPECT_FALSE(tokenizer.tryToken("c"));
    EXPECT_EQ(tokenizer.lineNumber(), 4);
    // Including the CR in the literal makes the match succeed, so the CR is ordinary text.
    EXPECT_TRUE(tokenizer.tryToken("\rc"));
}

} // namespace
