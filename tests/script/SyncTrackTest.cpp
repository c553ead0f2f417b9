/*
 * Checks sync tracks: how a track keeps its keys and interpolates a value at a fractional row, how
 * track names map to file names and which names are refused, the binary track file format with its
 * error reports, and a library that hands out one track per name. Keys are changed through
 * setKeys, setKey and deleteKey and read back through keys() and valueAtRow.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "script/SyncTrack.h"

namespace {

TEST(SyncTrackTest, InterpolatesBetweenKeysByTheEarlierKeysKind)
{
    // Each case pairs a kind with the share of the way from the first key's value to the second,
    // as a function of t, the fraction of the interval covered.
    struct Case {
        TrackInterpolation kind;
        double (*share)(double t);
    };
    const Case kinds[] = {
        {TrackInterpolation::Step, [](double) { return 0.0; }},
        {TrackInterpolation::Linear, [](double t) { return t; }},
        {TrackInterpolation::Smooth, [](double t) { return t * t * (3.0 - 2.0 * t); }},
        {TrackInterpolation::Ramp, [](double t) { return t * t; }},
    };
    for (const Case& kind : kinds) {
        SyncTrack track("x");
        // Only the earlier key's kind shapes the curve; the last key's Step has no later key to
        // act on.
        track.setKeys({{8, 2.0f, kind.kind}, {24, 6.0f, TrackInterpolation::Step}});
        for (const double row : {8.0, 10.0, 12.0, 16.0, 20.5, 23.9}) {
            // With keys at rows 8 and 24, row 12 gives t = 0.25. Smooth then expects 2 + 4 *
            // 0.15625 = 2.625, and Ramp expects 2 + 4 * 0.0625 = 2.25.
            const double t = (row - 8.0) / 16.0;
            EXPECT_NEAR(track.valueAtRow(row), 2.0 + 4.0 * kind.share(t), 1e-5)
                << "kind " << static_cast<int>(kind.kind) << " at row " << row;
        }
        EXPECT_EQ(track.valueAtRow(0.0), 2.0f) << "before the first key: its value";
        EXPECT_EQ(track.valueAtRow(24.0), 6.0f) << "on the last key";
        EXPECT_EQ(track.valueAtRow(1000.0), 6.0f) << "after the last key: its value";
    }
    // A track with no keys reads 0.
    EXPECT_EQ(SyncTrack("empty").valueAtRow(5.0), 0.0f);
}

TEST(SyncTrackTest, KeysStaySortedOneARow)
{
    SyncTrack track("x");
    // The keys come back sorted by row. Of the two keys at row 10, only the value 3 remains.
    track.setKeys({{10, 1.0f}, {0, 0.0f}, {10, 3.0f}, {5, 2.0f}});
    EXPECT_EQ(track.keys(), (std::vector<TrackKey>{{0, 0.0f}, {5, 2.0f}, {10, 3.0f}})) << "the later of one row counts";
    // setKey on an existing row replaces that key and on a new row inserts it in order. Deleting
    // row 11, which has no key, changes nothing.
    track.setKey({5, 7.0f, TrackInterpolation::Linear});
    track.setKey({7, 8.0f});
    track.deleteKey(10);
    track.deleteKey(11);
    EXPECT_EQ(track.keys(),
              (std::vector<TrackKey>{{0, 0.0f}, {5, 7.0f, TrackInterpolation::Linear}, {7, 8.0f}}));
}

TEST(SyncTrackTest, FileNamesEncodeWhatAFileNameCannotHold)
{
    // Lower-case letters, digits, '.', '_' and '/' pass through. Every other byte, including each
    // byte of a multi-byte character, becomes '-' plus two upper-case hex digits, so ':' becomes
    // -3A and ' ' becomes -20. The result is wrapped as sync_ name .track.
    const std::pair<std::string, std::string> cases[] = {
        {"fade:alpha", "sync_fade-3Aalpha.track"},
        {"camera.x_2", "sync_camera.x_2.track"},
        {"group/value", "sync_group/value.track"},
        {"a b#", "sync_a-20b-23.track"},
        {"\xC3\xA9", "sync_-C3-A9.track"},
    };
    for (const auto& [name, file] : cases) {
        EXPECT_EQ(trackFileName(name), file) << name;
    }
}

TEST(SyncTrackTest, NamesWhoseFileWouldLeaveTheFolderAreRefused)
{
    // A name is refused when it is empty, starts or ends with '/', has two '/' in a row, or has a
    // part between slashes that is exactly "..". A part of "...", "..x" or a lone "." passes.
    for (const std::string good : {"fade:alpha", "a/b", "..x", "a/.../b", "."}) {
        EXPECT_EQ(trackNameProblem(good), "") << good;
    }
    for (const std::string bad : {"", "a/../../b", "..", "x/..", "/a", "a//b", "a/"}) {
        EXPECT_NE(trackNameProblem(bad), "") << bad;
    }
}

TEST(SyncTrackTest, FilesRoundTrip)
{
    // The keys include a negative row, a large row and a negative zero, so signs and large values
    // must survive the round trip.
    const std::vector<TrackKey> keys{{-3, -1.5f, TrackInterpolation::Ramp},
                                     {0, 0.0f, TrackInterpolation::Step},
                                     {1 << 20, 3.25e7f, TrackInterpolation::Smooth},
                                     {2000000000, -0.0f, TrackInterpolation::Linear}};
    const std::vector<unsigned char> bytes = encodeTrackFile(keys);
    // A 4-byte key count, then 9 bytes per key: 4 for the row, 4 for the value and 1 for the kind.
    // The first 13 bytes are the count 4, then row -3, value -1.5 and kind 3 for Ramp.
    ASSERT_EQ(bytes.size(), 4u + 9u * keys.size());
    // Little-endian, as the editor's library writes them.
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin(), bytes.begin() + 13),
              (std::vector<unsigned char>{4, 0, 0, 0, 0xFD, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0xC0, 0xBF, 3}));
    std::string problem;
    const auto decoded = decodeTrackFile(bytes.data(), bytes.size(), &problem);
    ASSERT_TRUE(decoded) << problem;
    EXPECT_EQ(*decoded, keys);
    // -0.0 compares equal to 0.0, so signbit checks that the sign was kept.
    EXPECT_TRUE(std::signbit(decoded->back().value));
    // An empty list encodes and decodes to a valid empty list rather than a failure.
    const std::vector<unsigned char> empty = encodeTrackFile({});
    const auto none = decodeTrackFile(empty.data(), empty.size(), &problem);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
}

TEST(SyncTrackTest, DamagedFilesAreRefusedWithWhy)
{
    // Each damaged copy changes one byte of a two-key file. Setting the count's high byte to 0x7F
    // gives 0x7F000002 = 2130706434, and 0x80 gives 0x80000002, which reads as -2147483646 signed.
    // The last byte is the second key's kind, here set to 4.
    const std::vector<unsigned char> good = encodeTrackFile({{0, 1.0f}, {8, 2.0f}});
    std::vector<unsigned char> countPastTheEnd = good;
    countPastTheEnd[0] = 3;
    std::vector<unsigned char> hugeCount = good;
    hugeCount[3] = 0x7F;
    std::vector<unsigned char> negativeCount = good;
    negativeCount[3] = 0x80;
    std::vector<unsigned char> unknownKind = good;
    unknownKind.back() = 4;
    const struct {
        const char* what;
        std::vector<unsigned char> bytes;
        const char* said;
    } cases[] = {
        {"no count", {1, 0}, "too short"},
        {"cut short", std::vector<unsigned char>(good.begin(), good.end() - 1), "claims 2 keys"},
        {"count past the end", countPastTheEnd, "claims 3 keys"},
        {"huge count", hugeCount, "claims 2130706434 keys"},
        {"negative count", negativeCount, "claims -2147483646 keys"},
        {"kind above ramp", unknownKind, "key 2 has interpolation 4"},
    };
    for (const auto& c : cases) {
        std::string problem;
        // On failure decodeTrackFile gives a false result and writes the reason into problem.
        EXPECT_FALSE(decodeTrackFile(c.bytes.data(), c.bytes.size(), &problem)) << c.what;
        EXPECT_NE(problem.find(c.said), std::string::npos) << c.what << ": " << problem;
    }
}

TEST(SyncTrackTest, ALibraryKeepsOneTrackAName)
{
    TrackLibrary library;
    // track creates a track on first use and returns the same object afterwards, while find only
    // looks up and gives nullptr for an unknown name.
    SyncTrack& first = library.track("a");
    first.setKey({0, 1.0f});
    library.track("b");
    EXPECT_EQ(&library.track("a"), &first);
    EXPECT_EQ(library.find("a"), &first);
    EXPECT_EQ(library.find("c"), nullptr);
    EXPECT_EQ(library.names(), (std::vector<std::string>{"a", "b"}));
}

} // namespace
