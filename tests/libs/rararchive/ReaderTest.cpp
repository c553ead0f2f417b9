// The archive side: markers, block walk, names, versions, encryption, CRCs and the debug log.

#include <gtest/gtest.h>

#include <cstdlib>

#include "libs/rararchive/Crc32.h"
#include "libs/rararchive/rararchive.h"
#include "support/ArchiveTestSupport.h"

using namespace rararchive;
using namespace archivetest;

namespace {

// 21 bytes long, the size the log and error messages below report.
const Bytes kContent = bytesOf("loading picture bytes");

// Sets only name, unpacked size and data CRC; every other field keeps FileHeader's defaults, which
// tests overwrite where they need another version, flag or block type.
FileHeader storedHeader(const std::string& name, const Bytes& data)
{
    FileHeader header;
    header.name = name;
    header.unpackedSize = static_cast<std::uint32_t>(data.size());
    header.dataCrc = Crc32::of(data);
    return header;
}

// One archive on disk, built block by block.
class ArchiveFile {
public:
    explicit ArchiveFile(bool solid = false) : builder_(solid) {}

    // Returns what the builder returns for the block. The tests use it as a byte offset into the
    // written archive, to patch that entry.
    std::size_t add(const FileHeader& header, const Bytes& data) { return builder_.addFile(header, data); }
    std::size_t addStored(const std::string& name, const Bytes& data) { return add(storedHeader(name, data), data); }
    std::size_t addRaw(const Bytes& bytes) { return builder_.addRaw(bytes); }

    // The archive bytes, changed by patch before they are written.
    std::string write(const std::function<void(Bytes&)>& patch = {})
    {
        // The patch changes a copy of the builder's bytes. The file is always data.dat in this
        // object's directory, so a second write replaces the first.
        Bytes bytes = builder_.bytes();
        if (patch)
            patch(bytes);
        std::string path = dir_.file("data.dat");
        writeFile(path, bytes);
        return path;
    }

private:
    ScratchDir dir_;
    ArchiveBuilder builder_;
};

struct Outcome {
    ExtractionResult result;
    std::string log;
};

Outcome extract(const std::string& archive, const std::string& entry, const char* password = nullptr)
{
    // The capture exists before extraction starts and is read before it goes out of scope, so it
    // holds exactly this call's log lines.
    LogCapture log;
    ExtractionResult result = extractEntry(archive, entry, password);
    return {std::move(result), log.text()};
}

// A failure must hand out no buffer and size 0. The message must appear as a whole indented "- "
// line of the log, not just as a substring.
void expectFailure(const Outcome& outcome, const std::string& message)
{
    EXPECT_FALSE(outcome.result.ok);
    EXPECT_EQ(outcome.result.data, nullptr);
    EXPECT_EQ(outcome.result.size, 0u);
    EXPECT_NE(outcome.log.find("              - " + message + "\n"), std::string::npos) << outcome.log;
}

void expectContent(const Outcome& outcome, const Bytes& expected)
{
    // ASSERT so that a failed extraction is never read through a null data pointer.
    ASSERT_TRUE(outcome.result.ok) << outcome.result.error;
    EXPECT_EQ(Bytes(outcome.result.data.get(), outcome.result.data.get() + outcome.result.size), expected);
}

// The other entry comes first, so matching has to walk past a non-matching name.
TEST(NameMatching, CaseAndSeparatorsDoNotMatter)
{
    ArchiveFile file;
    file.addStored("data/other.jpg", bytesOf("other"));
    file.addStored("data/graphics/loading.jpg", kContent);
    std::string archive = file.write();
    // Case is ignored and '/', '\' and '_' are interchangeable as single characters. A doubled
    // separator, a shorter or longer extension, and the empty name all fail.
    const struct {
        const char* asked;
        bool found;
    } cases[] = {
        {"data/graphics/loading.jpg", true},   {"DATA\\GRAPHICS\\LOADING.JPG", true},
        {"data_graphics_loading.jpg", true},   {"Data/Graphics\\Loading.Jpg", true},
        {"data/graphics/loading.jp", false},   {"data/graphics/loading.jpgx", false},
        {"data//graphics/loading.jpg", false}, {"", false},
    };
    for (const auto& c : cases) {
        Outcome outcome = extract(archive, c.asked);
        EXPECT_EQ(outcome.result.ok, c.found) << c.asked;
        if (c.found)
            expectContent(outcome, kContent);
    }
}

TEST(NameMatching, LongNamesAreComparedWhole)
{
    // The two names differ only in their 301st character, so a comparison cut short would return
    // the first entry.
    std::string common(300, 'a');
    ArchiveFile file;
    file.addStored(common + "1", bytesOf("first"));
    file.addStored(common + "2", bytesOf("second"));
    expectContent(extract(file.write(), common + "2"), bytesOf("second"));
}

TEST(Markers, OnlyPlainRarMarkersAreAccepted)
{
    const struct {
        Bytes start;
        const char* message; // null: accepted
    } cases[] = {
        {{'F', 'e', 'r', 'r', 'i', 'n', '!'}, nullptr},
        {{'R', 'E', '~', '^', 0, 0, 0}, "Attention: format as OLD detected! Can't handel archive!"},
        {{'M', 'Z', 0x90, 0, 3, 0, 0},
         "unknown archive type (only plain RAR supported (normal and solid archives), SFX and Volumes are NOT "
         "supported!)"},
        {{'R', 'a', 'r'}, "Not a RAR file"},
    };
    for (const auto& c : cases) {
        ArchiveFile file;
        file.addStored("a.txt", kContent);
        std::string archive = file.write([&](Bytes& bytes) {
            // Markers shorter than 7 bytes replace the whole file ("Rar" leaves a three-byte
            // file). Seven-byte ones overwrite only the start.
            if (c.start.size() < 7)
                bytes = c.start;
            else
                std::copy(c.start.begin(), c.start.end(), bytes.begin());
        });
        Outcome outcome = extract(archive, "a.txt");
        if (c.message == nullptr) {
            expectContent(outcome, kContent);
            continue;
        }
        // Each refused marker logs its own message and also "Not a RAR file".
        expectFailure(outcome, c.message);
        expectFailure(outcome, "Not a RAR file");
    }
}

TEST(Archive, MissingFileFailsToOpen)
{
    ScratchDir dir;
    expectFailure(extract(dir.file("absent.dat"), "a.txt"), "Error opening file.");
}

TEST(Versions, PackersFrom13To20AreAccepted)
{
    const struct {
        std::uint8_t version;
        bool accepted;
    } cases[] = {{12, false}, {13, true}, {15, true}, {20, true}, {21, false}, {29, false}};
    for (const auto& c : cases) {
        ArchiveFile file;
        FileHeader header = storedHeader("a.txt", kContent);
        header.versionNeeded = c.version;
        file.add(header, kContent);
        Outcome outcome = extract(file.write(), "a.txt");
        if (c.accepted)
            expectContent(outcome, kContent);
        else
            expectFailure(outcome, "unknown compression method");
    }
}

TEST(HeaderCrc, MismatchIsOnlyAWarning)
{
    ArchiveFile file;
    std::size_t offset = file.addStored("a.txt", kContent);
    // Flipping this byte leaves the header parseable. The expected result is the content plus a
    // "file header broken" warning, not a failure.
    Outcome outcome = extract(file.write([&](Bytes& bytes) { bytes[offset] ^= 0x55; }), "a.txt");
    expectContent(outcome, kContent);
    EXPECT_NE(outcome.log.find("- file header broken\n"), std::string::npos);
}

// The check value of the standard CRC-32, however the bytes are split into updates: the eight-byte
// steps, the tail and the state carried between calls must agree with one byte at a time.
TEST(DataCrc, SameValueForEverySplit)
{
    EXPECT_EQ(Crc32::of(bytesOf("123456789")), 0xCBF43926u);
    Bytes data = randomBytes(100, 7);
    std::uint32_t bytewise = 0;
    {
        Crc32 crc;
        for (std::uint8_t b : data)
            crc.update(std::span(&b, 1));
        bytewise = crc.value();
    }
    // 0 and 100 put all the data in one update and none in the other; 7, 8 and 9 straddle an
    // eight-byte step; 99 leaves a one-byte tail.
    for (std::size_t split : {0, 1, 7, 8, 9, 31, 64, 99, 100}) {
        Crc32 crc;
        crc.update(std::span(data).first(split));
        crc.update(std::span(data).subspan(split));
        EXPECT_EQ(crc.value(), bytewise) << split;
    }
}

TEST(DataCrc, MismatchFails)
{
    ArchiveFile file;
    Bytes data = kContent;
    std::size_t offset = file.addStored("a.txt", data);
    // Header start, plus fixed header size, plus the 5 bytes of "a.txt", reaches the stored data.
    // The +2 flips one bit of its third byte.
    std::string archive = file.write([&](Bytes& bytes) { bytes[offset + kFileHeaderFixedSize + 5 + 2] ^= 1; });
    expectFailure(extract(archive, "a.txt"), "CRC32 error - file couldn't be decompressed correctly!");
}

// A volume of a set cannot be read on its own: it is refused by name instead of failing its CRC.
TEST(Volumes, MultiVolumeArchivesAreRefused)
{
    const std::string splitEntry = "Entry >a.txt< is split across volumes; multi-volume archives are not supported.";
    const struct {
        const char* name;
        std::uint16_t mainFlags;
        std::uint16_t entryFlags;
        std::string message;
    } cases[] = {
        {"volume flag in the main header", kVolumeFlag, 0,
         "The archive is one volume of a multi-volume set; multi-volume archives are not supported."},
        {"entry continued from the previous volume", 0, kSplitBeforeFlag, splitEntry},
        {"entry continued in the next volume", 0, kSplitAfterFlag, splitEntry},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ArchiveFile file;
        FileHeader header = storedHeader("a.txt", kContent);
        header.flags |= c.entryFlags;
        file.add(header, kContent);
        // Writes the main header's flags field at kMarkerSize + 3. The entry-flag rows therefore
        // run with main flags 0.
        std::string archive = file.write([&](Bytes& b) { writeLe16(&b[kMarkerSize + 3], c.mainFlags); });
        expectFailure(extract(archive, "a.txt"), c.message);
    }
}

// A sub-block ends the walk: entries behind it cannot be reached, those before it can.
TEST(SubBlocks, AreRefusedWhenTheWalkMeetsThem)
{
    ArchiveFile file;
    file.addStored("before.txt", kContent);
    FileHeader sub = storedHeader("SUB", bytesOf("attributes"));
    // Marks this block as a sub-block rather than a file entry.
    sub.blockType = kSubBlockType;
    file.add(sub, bytesOf("attributes"));
    file.addStored("after.txt", kContent);
    std::string archive = file.write();
    expectContent(extract(archive, "before.txt"), kContent);
    // "before.txt" precedes the sub-block and is found; "after.txt" follows it and is refused.
    expectFailure(extract(archive, "after.txt"), "Sorry, sub-headers not supported.");
}

TEST(Walk, OtherBlocksArePassedOver)
{
    ArchiveFile file;
    // The little-endian value at bytes 5 and 6 is 12, the block's whole length, which the walk
    // must step over to reach a.txt.
    Bytes comment = {0, 0, 0x75, 0, 0, 12, 0, 'c', 'o', 'm', 'm', 't'}; // a comment block, 12 bytes
    file.addRaw(comment);
    file.addStored("a.txt", kContent);
    expectContent(extract(file.write(), "a.txt"), kContent);
}

TEST(Encryption, EntriesAreRefusedWhenAPasswordIsGiven)
{
    const struct {
        std::uint8_t version;
        const char* password;
        const char* message; // null: read as stored
    } cases[] = {
        {20, "secret", "Encrypted entries are not supported."},
        {15, "secret", "Old Crypt() not supported!"},
        {20, nullptr, nullptr},
        {20, "", nullptr},
    };
    // With a non-empty password an encrypted entry is refused, and version 15 gets its own
    // message. A null or empty password reads the same entry as stored data.
    for (const auto& c : cases) {
        ArchiveFile file;
        FileHeader header = storedHeader("a.txt", kContent);
        header.flags |= kEncryptedFlag;
        header.versionNeeded = c.version;
        file.add(header, kContent);
        Outcome outcome = extract(file.write(), "a.txt", c.password);
        if (c.message)
            expectFailure(outcome, c.message);
        else
            expectContent(outcome, kContent);
    }
}

TEST(Encryption, PasswordNeverReachesTheLog)
{
    ArchiveFile file;
    file.addStored("a.txt", kContent);
    Outcome outcome = extract(file.write(), "a.txt", "hunter2");
    expectContent(outcome, kContent);
    EXPECT_EQ(outcome.log.find("hunter2"), std::string::npos);
    // The log masks the password as eight asterisks, though "hunter2" has seven characters.
    EXPECT_NE(outcome.log.find("(password is >********<)"), std::string::npos);
}

// Broken structure ends the extraction with a line that says where.
TEST(BrokenArchives, FailWithAReason)
{
    // With a 7-byte marker and the 13-byte minimum main header, the first entry begins at offset
    // 20, the offset in the messages.
    const std::size_t entryStart = kMarkerSize + kMainHeaderSize;
    const struct {
        const char* name;
        std::function<void(Bytes&)> patch;
        // Patches target the header-size field (+5), packed size (+7), unpacked size (+11) and
        // name length (+26). The 37-byte header is the fixed part plus the 5 name bytes, and
        // cutting 3 bytes leaves 18 of 21.
        const char* message;
    } cases[] = {
        {"main header smaller than itself", [](Bytes& b) { writeLe16(&b[kMarkerSize + 5], 5); },
         "Main header broken: its size 5 is below 13 Bytes."},
        {"block header size below 7", [&](Bytes& b) { writeLe16(&b[entryStart + 5], 3); },
         "Block at offset 20 has the impossible header size 3."},
        {"name longer than the header", [&](Bytes& b) { writeLe16(&b[entryStart + 26], 200); },
         "File header at offset 20 is broken: header size 37, name length 200."},
        {"header cut short", [&](Bytes& b) { b.resize(entryStart + 20); }, "Block header at offset 20 is truncated."},
        {"stored data cut short", [](Bytes& b) { b.resize(b.size() - 3); }, "Entry >a.txt< has 18 of 21 Bytes."},
        {"unpacked size past the stored data", [&](Bytes& b) { writeLe32(&b[entryStart + 11], 0xfffffff0); },
         "Entry >a.txt< has 21 of 4294967280 Bytes."},
        {"packed and unpacked sizes past the end of the file",
         [&](Bytes& b) {
             // With both sizes past the end, the message still counts the 21 bytes actually
             // present against 0xfffffff0 = 4294967280.
             writeLe32(&b[entryStart + 7], 0xfffffff0);
             writeLe32(&b[entryStart + 11], 0xfffffff0);
         },
         "Entry >a.txt< has 21 of 4294967280 Bytes."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ArchiveFile file;
        file.addStored("a.txt", kContent);
        expectFailure(extract(file.write(c.patch), "a.txt"), c.message);
    }
}

// A refusal says first what the original reader logged, then which entry or which part of the file
// is wrong and how, so that a damaged data.dat can be told apart from a missing entry.
TEST(BrokenArchives, ReasonsNameTheEntryAndTheDamage)
{
    const std::size_t entryStart = kMarkerSize + kMainHeaderSize;
    const std::size_t nameStart = entryStart + kFileHeaderFixedSize;
    const struct {
        const char* name;
        std::function<void(Bytes&)> patch;
        const char* firstLine;
        const char* detail; // a part of the second line
    } cases[] = {
        {"damaged name", [&](Bytes& b) { b[nameStart + 2] ^= 0x40; }, "No entry >a.txt< in the archive.",
         "The file header of >a.4xt< at offset 20 is broken: its CRC is "},
        {"damaged data CRC", [&](Bytes& b) { b[entryStart + 16] ^= 1; },
         "CRC32 error - file couldn't be decompressed correctly!",
         "Entry >a.txt< (stored, 21 packed Bytes): the unpacked data's CRC-32 is "},
        {"damaged data", [&](Bytes& b) { b[nameStart + 5 + 3] ^= 1; },
         "CRC32 error - file couldn't be decompressed correctly!",
         "Entry >a.txt< (stored, 21 packed Bytes): the unpacked data's CRC-32 is "},
        {"version of a later packer", [&](Bytes& b) { b[entryStart + 24] = 29; }, "unknown compression method",
         "Entry >a.txt< needs unpacker version 2.9; versions 1.3 to 2.0 are supported."},
        {"marker cut short", [](Bytes& b) { b.resize(3); }, "Not a RAR file",
         "< ends after 3 Bytes, inside its marker or main header."},
        {"main header cut short", [](Bytes& b) { b.resize(kMarkerSize + 4); }, "Not a RAR file",
         "< ends after 11 Bytes, inside its marker or main header."},
        {"marker of another format", [](Bytes& b) { b[0] = 'M'; },
         "unknown archive type (only plain RAR supported (normal and solid archives), SFX and Volumes are NOT "
         "supported!)",
         "< begins with 4D 61 72 21 1A 07 00, not with a RAR marker."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ArchiveFile file;
        file.addStored("a.txt", kContent);
        Outcome outcome = extract(file.write(c.patch), "a.txt");
        EXPECT_FALSE(outcome.result.ok);
        const std::string& reason = outcome.result.error;
        const std::size_t lineEnd = reason.find('\n');
        ASSERT_NE(lineEnd, std::string::npos) << reason;
        EXPECT_EQ(reason.substr(0, lineEnd), c.firstLine);
        // If no second newline exists, find() gives npos; the huge length makes substr run to the
        // end of the reason.
        const std::string secondLine = reason.substr(lineEnd + 1, reason.find('\n', lineEnd + 1) - lineEnd - 1);
        EXPECT_NE(secondLine.find(c.detail), std::string::npos) << reason;
    }
}

TEST(BrokenArchives, ReasonOfAMissingArchiveSaysWhyItCannotBeOpened)
{
    ScratchDir dir;
    Outcome outcome = extract(dir.file("absent.dat"), "a.txt");
    EXPECT_EQ(outcome.result.error,
              "Error opening file.\nCannot open >" + dir.file("absent.dat") + "<: No such file or directory.");
}

// A few packed bytes cannot unpack to gigabytes, whatever the header says of the packed size: the
// claimed size is refused, never allocated.
TEST(BrokenArchives, CompressedEntryClaimingMoreThanItsBitsCanHoldIsRefused)
{
    FlatStream stream;
    stream.lzTables();
    stream.literal('x');
    Bytes packed = stream.finish();
    Bytes archive = archiveWithPacked("a.txt", packed, bytesOf("x"));
    // A packed size past the end of the file must not let the claim through either.
    writeLe32(&archive[kMarkerSize + kMainHeaderSize + 7], 0xfffffff0);
    writeLe32(&archive[kMarkerSize + kMainHeaderSize + 11], 0xfffffff0);
    ScratchDir dir;
    writeFile(dir.file("data.dat"), archive);
    // The message names packed.size(), the real stream length, not the patched packed size.
    expectFailure(extract(dir.file("data.dat"), "a.txt"),
                  "Entry >a.txt< claims 4294967280 Bytes, more than its " + std::to_string(packed.size()) +
                      " packed Bytes can hold.");
}

TEST(DebugLog, RecordsEachExtractionInItsFormat)
{
    ArchiveFile file;
    file.addStored("a.txt", kContent);
    std::string archive = file.write();
    Outcome found = extract(archive, "a.txt");
    // Each record carries elapsed milliseconds and a source line, then indented messages. A null
    // password is shown as "(null)".
    EXPECT_NE(found.log.find(" ms (line "), std::string::npos);
    EXPECT_NE(found.log.find(" in Extraction.cpp):\n              - Extracting >a.txt< from >" + archive +
                             "< (password is >(null)<)...\n"),
              std::string::npos)
        << found.log;
    EXPECT_NE(found.log.find("- Extracted 21 Bytes.\n"), std::string::npos);

    Outcome missing = extract(archive, "b.txt");
    expectFailure(missing, "Error - couldn't extract >b.txt< and allocated 0 Bytes of unused memory!");
    // The log reports 0 unused bytes, while the returned error is a separate, shorter sentence.
    EXPECT_EQ(missing.result.error, "No entry >b.txt< in the archive.");
}

TEST(CInterface, HandsOverAMallocBufferOrNothing)
{
    ArchiveFile file;
    file.addStored("a.txt", kContent);
    file.addStored("empty", {});
    std::string archive = file.write();

    // size starts at 99 so the test shows that each call overwrites it.
    unsigned char* data = nullptr;
    unsigned long size = 99;
    // Returns 1 on success. The name is matched case-insensitively, and the buffer is released
    // with std::free.
    ASSERT_EQ(extractFromArchive(&data, &size, "A.TXT", archive.c_str(), nullptr), 1);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(Bytes(data, data + size), kContent);
    std::free(data);

    // An empty entry still yields a non-null buffer with size 0.
    ASSERT_EQ(extractFromArchive(&data, &size, "empty", archive.c_str(), nullptr), 1);
    EXPECT_NE(data, nullptr);
    EXPECT_EQ(size, 0u);
    std::free(data);

    // A missing entry, and null name and archive pointers, return 0. The missing entry also leaves
    // data null and size 0.
    EXPECT_EQ(extractFromArchive(&data, &size, "missing", archive.c_str(), nullptr), 0);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(extractFromArchive(&data, &size, nullptr, nullptr, nullptr), 0);
}

} // namespace
