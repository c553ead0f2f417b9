// The packer's match search and its code lookups.

#include <gtest/gtest.h>

#include <string>

#include "libs/rararchive/MatchFinder.h"
#include "libs/rararchive/RarCodes.h"

using namespace rararchive;

namespace {

// Copies the characters into a byte vector for MatchFinder::append.
std::vector<std::uint8_t> bytes(const std::string& text)
{
    return {text.begin(), text.end()};
}

} // namespace

// The parse weighs a shorter, nearer match against a longer, further one: each length's nearest.
TEST(MatchFinder, ListsTheNearestMatchOfEachLength)
{
    // The last "abcdefghij" starts at 34. Earlier copies share 4 bytes at 26 ("abcdQ"), 6 at 14
    // ("abcdefXY") and 10 at 0, so the expected distances are 8, 20 and 34.
    const std::string text = "abcdefghij----abcdefXY----abcdQ---abcdefghijZ";
    MatchFinder finder;
    std::vector<std::uint8_t> data = bytes(text);
    finder.append(data);
    std::size_t position = text.rfind("abcdefghij");
    std::vector<MatchFinder::Match> found;
    // Three matches come back, ordered by growing length; each longer one lies further back.
    ASSERT_EQ(finder.matches(position, 64, 8, found), 3u);
    auto distanceTo = [&](const char* earlier) {
        return static_cast<std::uint32_t>(position - text.find(earlier));
    };
    EXPECT_EQ(found[0].length, 4u);
    EXPECT_EQ(found[0].distance, distanceTo("abcdQ"));
    EXPECT_EQ(found[1].length, 6u);
    EXPECT_EQ(found[1].distance, distanceTo("abcdefXY"));
    EXPECT_EQ(found[2].length, 10u);
    EXPECT_EQ(found[2].distance, distanceTo("abcdefghij"));
}

TEST(MatchFinder, StopsAtTheLimit)
{
    // From position 3, the copy at distance 3 could run the remaining 15 bytes. The test expects
    // it to stop at 5, the second argument of matches().
    std::vector<std::uint8_t> data = bytes("xyzxyzxyzxyzxyzxyz");
    MatchFinder finder;
    finder.append(data);
    std::vector<MatchFinder::Match> found;
    finder.matches(3, 5, 8, found);
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found.back().length, 5u);
    EXPECT_EQ(found.back().distance, 3u);
}

TEST(RarCodes, DistanceCodeOfEveryDistanceIsTheOneWhoseRangeHoldsIt)
{
    // Checks every distance below kLongestDistance. Its code must be a valid symbol, and the value
    // must lie in [base, base + 2^extraBits) of that code.
    for (std::uint32_t value = 0; value < kLongestDistance; ++value) {
        unsigned code = distanceCodeOf(value);
        ASSERT_LT(code, kDistanceSymbols) << value;
        ASSERT_GE(value, kDistanceCodes[code].base) << value;
        ASSERT_LT(value - kDistanceCodes[code].base, 1u << kDistanceCodes[code].extraBits) << value;
    }
}
