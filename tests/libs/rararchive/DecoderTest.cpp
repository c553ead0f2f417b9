// Hand-made bitstreams with exactly the tokens that the tricky cases need.

#include <gtest/gtest.h>

#include "support/ArchiveTestSupport.h"

using namespace rararchive;
using namespace archivetest;

namespace {

ExtractionResult extractPacked(const Bytes& packed, const Bytes& expected)
{
    ScratchDir dir;
    writeFile(dir.file("a.rar"), archiveWithPacked("entry", packed, expected));
    return extractEntry(dir.file("a.rar"), "entry", nullptr);
}

void expectExtracts(const Bytes& packed, const Bytes& expected)
{
    ExtractionResult result = extractPacked(packed, expected);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(Bytes(result.data.get(), result.data.get() + result.size), expected);
}

TEST(Decoder, MatchReachingBeforeTheStartCopiesZeros)
{
    FlatStream stream;
    stream.lzTables();
    stream.literal('A');
    stream.match(3, 5);
    stream.literal('B');
    expectExtracts(stream.finish(), {'A', 0, 0, 0, 'B'});
}

TEST(Decoder, LengthFiveAtDistanceOneRepeatsThePreviousByte)
{
    FlatStream stream;
    stream.lzTables();
    stream.literal('q');
    stream.literal('x');
    stream.match(5, 1);
    expectExtracts(stream.finish(), bytesOf("qxxxxxx"));
}

// Before the predictor has adapted (32 bytes per channel) it predicts each channel's previous byte,
// so byte = previous byte of its channel - delta.
TEST(Decoder, AudioChannelsTakeBytesInTurnAndKeepTheirPlaceAcrossTables)
{
    FlatStream stream;
    stream.audioTables(3);
    for (std::uint8_t delta : {246, 236, 226, 1, 2, 3, 4}) // channels 0 1 2 0 1 2 0
        stream.delta(delta);
    stream.switchToAudio(2); // channel 1 < 2: stays
    stream.delta(5);         // channel 1
    stream.delta(1);         // channel 0
    stream.switchToAudio(1); // channel 1 >= 1: back to 0
    stream.delta(2);
    stream.switchToLz();
    stream.literal('!');
    expectExtracts(stream.finish(), {10, 20, 30, 9, 18, 27, 5, 13, 4, 2, '!'});
}

// Long enough that the LZ steps around the table switches run from the wide bit buffer: the switch
// must hand the exact bit position back to the table reader, and the steps after it pick it up.
TEST(Decoder, TableSwitchesInsideLongRunsKeepTheBitPosition)
{
    FlatStream stream;
    Bytes expected;
    stream.lzTables();
    for (int i = 0; i < 100; ++i) {
        stream.literal(static_cast<std::uint8_t>(7 * i + 1));
        expected.push_back(static_cast<std::uint8_t>(7 * i + 1));
    }
    stream.match(10, 700000); // sixteen extra distance bits; before the start, so zeros
    expected.insert(expected.end(), 10, 0);
    stream.switchToAudio(1);
    stream.delta(246);
    stream.delta(236);
    expected.insert(expected.end(), {10, 30});
    stream.switchToLz();
    for (int i = 0; i < 50; ++i) {
        stream.literal(static_cast<std::uint8_t>('a' + i % 26));
        expected.push_back(static_cast<std::uint8_t>('a' + i % 26));
    }
    expectExtracts(stream.finish(), expected);
}

TEST(Decoder, OutputBeyondTheEntrySizeIsAnOverrun)
{
    FlatStream stream;
    stream.lzTables();
    stream.literal('a');
    stream.match(10, 1);
    LogCapture log;
    ExtractionResult result = extractPacked(stream.finish(), bytesOf("aaaaa"));
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error,
              "Fatal! Buffer overrun during decompression!\nEntry >entry< unpacks to more than the 5 Bytes its header "
              "gives.");
    EXPECT_NE(log.text().find("Fatal! Buffer overrun during decompression!"), std::string::npos);
}

TEST(Decoder, PackedDataEndingEarlyFailsInsteadOfRunningOn)
{
    FlatStream stream;
    stream.lzTables();
    stream.literal('a');
    stream.literal('b');
    ExtractionResult result = extractPacked(stream.finish(), Bytes(50000, 'a'));
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error.rfind("Packed data of >entry< end after", 0), 0u) << result.error;
    EXPECT_EQ(result.data, nullptr);
}

} // namespace
