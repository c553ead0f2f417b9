// The reader a load keeps open: a solid archive is decoded forward once for an in-order load,
// entries passed on the way are kept only until they are asked for, and any order still works.

#include <gtest/gtest.h>

#include <cstdlib>

#include "libs/rararchive/Crc32.h"
#include "support/ArchiveTestSupport.h"

using namespace rararchive;
using namespace archivetest;

namespace {

// Six entries, the last one empty; tests below refer to them by index, e.g. names()[2] is
// data/c.txt and names()[4] is data/e.txt.
std::vector<PackFile> sampleFiles()
{
    return {{"data/a.txt", wordText(3000, 11)},     {"data/b.bin", randomBytes(700, 12)},
            {"data/c.txt", wordText(2500, 13)},     {"data/d.pcm", pcm16(900, 2, 14)},
            {"data/e.txt", wordText(1800, 15)},     {"data/empty", {}}};
}

class Session : public ::testing::Test {
protected:
    // Packs files_ and writes them to a fixed name per solid flag, so a second call with the same
    // flag overwrites the first file; patch, if given, edits the bytes before they are written.
    std::string write(bool solid, const std::function<void(Bytes&)>& patch = {})
    {
        PackOptions options;
        options.solid = solid;
        options.encoder.multimedia = true;
        options.encoder.blockBytes = 1000; // tables carried across entry ends too
        Bytes archive = pack(files_, options).archive;
        if (patch)
            patch(archive);
        std::string path = dir_.file(solid ? "solid.dat" : "plain.dat");
        writeFile(path, archive);
        return path;
    }

    // Matches through namesMatch, so the other spellings used below still find their content; an
    // unknown name throws out_of_range, which fails the test.
    const Bytes& contentOf(const std::string& name) const
    {
        for (const PackFile& file : files_)
            if (namesMatch(file.name, name))
                return file.data;
        throw std::out_of_range(name);
    }

    std::vector<std::string> names() const
    {
        std::vector<std::string> all;
        for (const PackFile& file : files_)
            all.push_back(file.name);
        return all;
    }

    // The ASSERT returns only from this helper, so the calling test goes on with later entries
    // after a failure is recorded.
    void expectEntry(ArchiveSession& session, const std::string& name)
    {
        ExtractionResult result = session.take(name);
        ASSERT_TRUE(result.ok) << name << ": " << result.error;
        EXPECT_EQ(Bytes(result.data.get(), result.data.get() + result.size), contentOf(name)) << name;
    }

    ScratchDir dir_;
    std::vector<PackFile> files_ = sampleFiles();
};

std::vector<std::string> reversed(std::vector<std::string> names)
{
    std::reverse(names.begin(), names.end());
    return names;
}

TEST_F(Session, EveryOrderGivesTheRightBytesWithAtMostTheNeededRestarts)
{
    std::string archive = write(true);
    const std::vector<std::string> all = names();
    // Asks for a, c, c, a, e, c: repeats and backward steps in one sequence.
    const std::vector<std::string> repeats = {all[0], all[2], all[2], all[0], all[4], all[2]};
    const std::vector<std::string> separators = {"DATA\\C.TXT", "data_a.txt", "Data/E.txt"};
    // Each case opens a fresh session on the same solid archive, with its own list of planned
    // requests and its own actual requests.
    const struct {
        const char* name;
        std::vector<std::string> listed;
        std::vector<std::string> asked;
        std::size_t restarts;
        // For "repeats, listed once each": a decodes 1; c continues through b and c (2); the
        // second c is no longer planned, so it restarts and decodes a to c (3); a restarts (1); e
        // continues from a through e (4); c restarts (3). That gives 14 entries and 3 restarts.
        std::size_t decoded; // entries decoded in all
    } cases[] = {
        {"load order", all, all, 0, all.size()},
        {"load order, nothing listed", {}, all, 0, all.size()},
        {"reverse order, listed", reversed(all), reversed(all), 0, all.size()},
        // Each earlier entry needs a fresh start that decodes everything up to it again.
        {"reverse order, nothing listed", {}, reversed(all), all.size() - 1, 6 + 5 + 4 + 3 + 2 + 1},
        {"repeats, listed", repeats, repeats, 0, 5},
        {"repeats, listed once each", {all[0], all[2], all[4]}, repeats, 3, 1 + 2 + 3 + 1 + 4 + 3},
        {"a subset with gaps", {all[1], all[4]}, {all[4], all[1]}, 0, 5},
        {"other spellings of the names", separators, separators, 0, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ArchiveSession session(archive, c.listed);
        for (const std::string& name : c.asked)
            expectEntry(session, name);
        // Whatever the order, a session must end holding no entries and no bytes.
        EXPECT_EQ(session.statistics().restarts, c.restarts);
        EXPECT_EQ(session.statistics().entriesDecoded, c.decoded);
        EXPECT_EQ(session.statistics().entriesHeld, 0u);
        EXPECT_EQ(session.statistics().bytesHeld, 0u);
    }
}

TEST_F(Session, InOrderLoadDecodesTheArchiveOnceAndHoldsNothing)
{
    ArchiveSession session(write(true), names());
    std::uint64_t total = 0;
    for (const std::string& name : names()) {
        expectEntry(session, name);
        total += contentOf(name).size();
        // Checked after every take: with planned requests in archive order, each entry is handed
        // out as soon as it is decoded.
        EXPECT_EQ(session.statistics().entriesHeld, 0u) << name;
    }
    EXPECT_EQ(session.statistics().entriesDecoded, files_.size());
    EXPECT_EQ(session.statistics().bytesDecoded, total);
    EXPECT_EQ(session.statistics().restarts, 0u);
}

// Passed-over entries are kept while they are still to come and released as they are handed out.
TEST_F(Session, HeldEntriesAreReleasedWhenHandedOut)
{
    // Only b, d and f are planned, so decoding forward to e keeps b and d, which are planned and
    // passed, but not a or c.
    ArchiveSession session(write(true), {names()[1], names()[3], names()[5]});
    expectEntry(session, names()[4]);
    EXPECT_EQ(session.statistics().entriesHeld, 2u);
    EXPECT_EQ(session.statistics().bytesHeld, contentOf(names()[1]).size() + contentOf(names()[3]).size());
    expectEntry(session, names()[3]);
    EXPECT_EQ(session.statistics().entriesHeld, 1u);
    expectEntry(session, names()[5]);
    expectEntry(session, names()[1]);
    EXPECT_EQ(session.statistics().entriesHeld, 0u);
    EXPECT_EQ(session.statistics().restarts, 0u);
    // Six decoded with no restart: f continues from where e stopped, and b and d come from what
    // was held.
    EXPECT_EQ(session.statistics().entriesDecoded, files_.size());
}

TEST_F(Session, NonSolidEntriesAreReadOnTheirOwn)
{
    // Reverse order is fine without a solid stream because each entry is decoded on its own;
    // exactly one decode per entry is expected.
    ArchiveSession session(write(false), names());
    for (const std::string& name : reversed(names()))
        expectEntry(session, name);
    EXPECT_EQ(session.statistics().entriesDecoded, files_.size());
    EXPECT_EQ(session.statistics().entriesHeld, 0u);
}

// A damaged entry passed on the way is not kept: asked for, it fails as extractEntry fails on it,
// and the entries around it still come out right.
TEST_F(Session, DamagedEntryFailsOnItsOwnRequestOnly)
{
    // The unpatched archive is written and listed only to learn c.txt's stored CRC; the patched
    // write below reuses the same path and replaces it.
    std::string reference = write(true);
    ListResult listing = listArchive(reference);
    ASSERT_TRUE(listing.ok);
    std::uint32_t goodCrc = listing.entries[2].dataCrc;
    std::string archive = write(true, [&](Bytes& bytes) {
        // The stored CRC of c.txt is the only place these four bytes occur in the headers.
        for (std::size_t i = 0; i + 4 <= bytes.size(); ++i)
            if (readLe32(&bytes[i]) == goodCrc) {
                // Flips the lowest bit, so the header's CRC no longer matches the data while the
                // data itself is unchanged.
                writeLe32(&bytes[i], goodCrc ^ 1);
                break;
            }
    });
    ArchiveSession session(archive, names());
    // Taking e first makes the session decode past c, so the damage is met on the way rather than
    // on c's own request.
    expectEntry(session, names()[4]);
    LogCapture log;
    ExtractionResult damaged = session.take(names()[2]);
    EXPECT_FALSE(damaged.ok);
    EXPECT_EQ(damaged.data, nullptr);
    // rfind with position 0 returning 0 is a starts-with check on the message.
    EXPECT_EQ(damaged.error.rfind("CRC32 error - file couldn't be decompressed correctly!\nEntry >data/c.txt< (", 0), 0u)
        << damaged.error;
    EXPECT_NE(damaged.error.find(formatMessage("its header says %08X.", goodCrc ^ 1)), std::string::npos)
        << damaged.error;
    EXPECT_NE(log.text().find("- Error - couldn't extract >data/c.txt< and allocated 0 Bytes of unused memory!\n"),
              std::string::npos);
    // The entries before and after the damaged one must still decode correctly, without c ever
    // being held.
    for (std::size_t i : {0, 1, 3, 5})
        expectEntry(session, names()[i]);
}

TEST_F(Session, HeldEntriesLogTheirRequestsLikeAnyOther)
{
    std::string archive = write(true);
    ArchiveSession session(archive, names());
    expectEntry(session, names()[4]);
    LogCapture log;
    unsigned char* data = nullptr;
    unsigned long size = 0;
    // This overload returns 1 on success and hands over a buffer the caller releases with
    // std::free.
    ASSERT_EQ(session.take(&data, &size, "data/a.txt"), 1);
    EXPECT_EQ(Bytes(data, data + size), contentOf("data/a.txt"));
    std::free(data);
    EXPECT_NE(log.text().find("- Extracting >data/a.txt< from >" + archive + "< (password is >(null)<)...\n"),
              std::string::npos);
    // 3000 is the size of data/a.txt, so a held entry reports the same size an extraction made now
    // would report.
    EXPECT_NE(log.text().find("- Extracted 3000 Bytes.\n"), std::string::npos) << log.text();
    // A missing entry returns 0 and leaves data null.
    EXPECT_EQ(session.take(&data, &size, "data/missing"), 0);
    EXPECT_EQ(data, nullptr);
}

} // namespace
