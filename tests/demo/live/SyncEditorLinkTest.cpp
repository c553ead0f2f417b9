/*
 * Tests SyncEditorLink against FakeSyncEditor, an editor the test runs on a local port. The link
 * moves forward through update, called once a frame with a row, a playing flag and a clock that
 * only the test advances. framesUntil repeats frames in real time until a condition holds or
 * Patience runs out. The tests cover the greeting and track requests, keys set and deleted with
 * their interpolation, seeks, pauses and saves reaching the handler in order, and row reports.
 * They also cover reconnecting at most once a second, and malformed, split or mutated byte
 * streams, which must either play whole or close the link while the tracks keep sound keys.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "demo/live/SyncEditorLink.h"
#include "support/FakeSyncEditor.h"

namespace {

using testing::HasSubstr;
using Clock = SyncEditorLink::Clock;

// Generous: a loaded two-core machine under the sanitizers.
constexpr auto Patience = std::chrono::seconds(10);

// Records each editor callback as a string, so tests can compare the order in which they arrived.
class RecordingHandler : public SyncEditorHandler {
public:
    void editorSeeks(std::uint32_t row) override { events.push_back("seek " + std::to_string(row)); }
    void editorPauses(bool paused) override { events.push_back(paused ? "pause" : "play"); }
    void editorSaves() override { events.push_back("save"); }

    std::vector<std::string> events;
};

// Runs `frame` until `done` holds; false when the patience ran out first.
bool framesUntil(const std::function<void()>& frame, const std::function<bool()>& done)
{
    // The deadline uses the real steady clock, not the link's clock that the tests move by hand.
    const auto deadline = std::chrono::steady_clock::now() + Patience;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        frame();
        // The short sleep gives the other side of the socket time to send or receive between
        // frames.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Concatenates commands so that they go out in a single send.
std::vector<unsigned char> joined(const std::vector<std::vector<unsigned char>>& commands)
{
    std::vector<unsigned char> bytes;
    for (const std::vector<unsigned char>& command : commands) {
        bytes.insert(bytes.end(), command.begin(), command.end());
    }
    return bytes;
}

// A player linked to an editor of our own, on a clock that moves only when a test moves it.
class SyncEditorLinkTest : public testing::Test {
protected:
    // now is passed unchanged, so the link's clock moves only when a test adds to now.
    void frame(std::uint32_t frameRow, bool framePlaying) { link.update(frameRow, framePlaying, now); }
    // Frames that play nothing, until `done`.
    bool framesUntil(const std::function<bool()>& done)
    {
        return ::framesUntil(idleFrame(), done);
    }
    FakeSyncEditor::Meanwhile idleFrame()
    {
        // Row 0 and not playing, so an idle frame sends no row report.
        return [this] { frame(0, false); };
    }
    void connectAskingFor(const std::vector<std::string>& names)
    {
        // Connected means the editor has received every name and the link reports itself
        // connected.
        link.askFor(names);
        ASSERT_TRUE(editor.waitForTrackRequests(names.size(), Patience, idleFrame())) << link.problem();
        ASSERT_TRUE(framesUntil([this] { return link.connected(); })) << link.problem();
    }
    const std::vector<TrackKey>& keysOf(const std::string& name) { return tracks.track(name).keys(); }
    // Matches the address text the link puts in statusText and problem.
    std::string where() const { return "127.0.0.1:" + std::to_string(editor.port()); }

    FakeSyncEditor editor;
    TrackLibrary tracks;
    RecordingHandler handler;
    // editor, tracks and handler are declared before link and so are constructed before it, which
    // the link's initializer needs for editor.port().
    SyncEditorLink link{"127.0.0.1", editor.port(), tracks, handler};
    Clock::time_point now = Clock::now();
};

TEST_F(SyncEditorLinkTest, AsksForTracksByNameInOrderAndLetsTheEditorsKeysCount)
{
    // A key from the file on fade, to show that the editor's keys replace it once connected.
    tracks.track("fade").setKeys({{0, 9.0f}});
    link.askFor({"cam:x", "cam:y", "fade"});
    // Repeated names add nothing: each track is requested once, in the order first asked, giving
    // cam:x, cam:y, fade.
    link.askFor({"fade", "cam:x"});
    EXPECT_EQ(link.statusText(), "sync: not connected (" + where() + ")");
    EXPECT_FALSE(link.heldByEditor("fade"));

    ASSERT_TRUE(editor.waitForTrackRequests(3, Patience, idleFrame())) << link.problem();
    ASSERT_TRUE(framesUntil([this] { return link.connected(); }));
    EXPECT_EQ(editor.trackRequests(), (std::vector<std::string>{"cam:x", "cam:y", "fade"}));
    EXPECT_EQ(link.statusText(), "sync: connected to " + where());
    // The file's keys gave way to the editor's, of which there are none yet.
    EXPECT_TRUE(keysOf("fade").empty());
    EXPECT_TRUE(link.heldByEditor("fade"));
    EXPECT_FALSE(link.heldByEditor("other"));
    EXPECT_EQ(link.problem(), "");
    EXPECT_THAT(editor.problems(), testing::IsEmpty());
}

TEST_F(SyncEditorLinkTest, AsksOnlyForNewTracksOnceConnectedNumberingThemOn)
{
    connectAskingFor({"a", "b"});
    // d has a file key and is asked for after connecting. New names continue the numbering, so c
    // becomes track 2 and d track 3.
    tracks.track("d").setKeys({{0, 9.0f}});
    link.askFor({"b", "c", "a", "d"});
    // A report sent after them tells that every request before it has arrived.
    ASSERT_TRUE(editor.waitForRowReports(1, Patience, [this] { frame(7, true); }));
    EXPECT_EQ(editor.trackRequests(), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_TRUE(link.heldByEditor("d"));
    EXPECT_TRUE(keysOf("d").empty());

    // Track index 3 is d; row 2, value 5, interpolation 0, which arrives as Step.
    ASSERT_TRUE(editor.setKey(3, 2, 5.0f, 0));
    ASSERT_TRUE(framesUntil([this] { return !keysOf("d").empty(); })) << link.problem();
    EXPECT_EQ(keysOf("d"), (std::vector<TrackKey>{{2, 5.0f, TrackInterpolation::Step}}));
    EXPECT_TRUE(keysOf("c").empty());
}

TEST_F(SyncEditorLinkTest, KeysSetAndDeletedReachTheirTracks)
{
    connectAskingFor({"a", "b"});
    // Track 1 is b: a linear key of 2 at row 4 and a step key of 4 at row 8.
    ASSERT_TRUE(editor.setKey(1, 4, 2.0f, 1));
    ASSERT_TRUE(editor.setKey(1, 8, 4.0f, 0));
    // Every bit of the value counts: a byte-order slip changes it.
    ASSERT_TRUE(editor.setKey(0, 3, -1234.5678f, 0));
    ASSERT_TRUE(framesUntil([this] { return keysOf("a").size() == 1 && keysOf("b").size() == 2; }))
        << link.problem();
    EXPECT_EQ(keysOf("a"), (std::vector<TrackKey>{{3, -1234.5678f, TrackInterpolation::Step}}));
    // Row 6 is halfway from the linear key at row 4 to the key at row 8: 2 + (4 - 2) * 0.5 = 3.
    EXPECT_FLOAT_EQ(tracks.track("b").valueAtRow(6), 3.0f);

    ASSERT_TRUE(editor.deleteKey(1, 8));
    ASSERT_TRUE(framesUntil([this] { return keysOf("b").size() == 1; })) << link.problem();
    // With the row 8 key gone, row 6 keeps the last key's value, 2.
    EXPECT_FLOAT_EQ(tracks.track("b").valueAtRow(6), 2.0f);
    EXPECT_TRUE(link.connected());
}

TEST_F(SyncEditorLinkTest, KeysKeepTheInterpolationTheEditorGaveThem)
{
    struct Case {
        const char* track;
        TrackInterpolation interpolation;
        // A quarter of the way from 2 to 4.
        float valueAtRow5;
    };
    // Row 5 is t = 0.25 of the way from row 4 to row 8. Linear gives 2 + 2 * 0.25 = 2.5. Smooth
    // gives 2 + 2 * t * t * (3 - 2t) = 2 + 2 * 0.15625 = 2.3125. Ramp gives 2 + 2 * t * t = 2.125.
    const Case cases[] = {{"step", TrackInterpolation::Step, 2.0f},
                          {"linear", TrackInterpolation::Linear, 2.5f},
                          {"smooth", TrackInterpolation::Smooth, 2.3125f},
                          {"ramp", TrackInterpolation::Ramp, 2.125f}};
    connectAskingFor({"step", "linear", "smooth", "ramp"});
    for (std::uint32_t index = 0; index < std::size(cases); ++index) {
        // The enum value is sent as the interpolation byte; the second key of each track is Step.
        ASSERT_TRUE(editor.setKey(index, 4, 2.0f, static_cast<std::uint8_t>(cases[index].interpolation)));
        ASSERT_TRUE(editor.setKey(index, 8, 4.0f, 0));
    }
    // The ramp track's keys are sent last, so waiting for both of them waits for the whole batch.
    ASSERT_TRUE(framesUntil([this] { return keysOf("ramp").size() == 2; })) << link.problem();
    for (const Case& expected : cases) {
        EXPECT_EQ(keysOf(expected.track).front().interpolation, expected.interpolation) << expected.track;
        EXPECT_FLOAT_EQ(tracks.track(expected.track).valueAtRow(5), expected.valueAtRow5) << expected.track;
    }
}

TEST_F(SyncEditorLinkTest, SeeksPausesAndSavesReachTheHandlerInOrder)
{
    connectAskingFor({"a"});
    // Raw commands sent back to back must reach the handler one by one, in the order sent.
    for (const auto& command : {FakeSyncEditor::setRowBytes(42), FakeSyncEditor::pauseBytes(true),
                                FakeSyncEditor::pauseBytes(false), FakeSyncEditor::saveTracksBytes(),
                                FakeSyncEditor::setRowBytes(7)}) {
        ASSERT_TRUE(editor.sendRaw(command));
    }
    ASSERT_TRUE(framesUntil([this] { return handler.events.size() >= 5; })) << link.problem();
    EXPECT_EQ(handler.events, (std::vector<std::string>{"seek 42", "pause", "play", "save", "seek 7"}));
}

TEST_F(SyncEditorLinkTest, ReportsTheRowWhilePlayingOnlyWhenItChanged)
{
    connectAskingFor({"a"});
    // A row is reported only while playing and only when it differs from the last report. That
    // yields 1, skips the repeat, skips 2 (paused), yields 3 and 5, and skips 6 (paused). The
    // frame during the wait then adds 9.
    const std::pair<std::uint32_t, bool> frames[] = {{1, true},  {1, true},  {2, false}, {2, false},
                                                     {3, true},  {3, true},  {5, true},  {6, false}};
    for (const auto& [row, playing] : frames) {
        frame(row, playing);
    }
    ASSERT_TRUE(editor.waitForRowReports(4, Patience, [this] { frame(9, true); }));
    EXPECT_EQ(editor.rowReports(), (std::vector<std::uint32_t>{1, 3, 5, 9}));
}

TEST_F(SyncEditorLinkTest, DoesNotSendTheEditorsSeekBack)
{
    connectAskingFor({"a"});
    // The first report, at row 10, sets the row that is last known.
    ASSERT_TRUE(editor.waitForRowReports(1, Patience, [this] { frame(10, true); }));
    ASSERT_TRUE(editor.setRow(50));
    // The frame that carries the seek out was given the row from before it.
    ASSERT_TRUE(::framesUntil([this] { frame(10, true); }, [this] { return !handler.events.empty(); }));
    for (int played = 0; played < 3; ++played) {
        // Frames at row 50 come from the editor's own seek and are not reported back; only the
        // move to 51 is.
        frame(50, true);
    }
    ASSERT_TRUE(editor.waitForRowReports(2, Patience, [this] { frame(51, true); }));
    EXPECT_EQ(editor.rowReports(), (std::vector<std::uint32_t>{10, 51}));
    EXPECT_EQ(handler.events, (std::vector<std::string>{"seek 50"}));
}

TEST_F(SyncEditorLinkTest, KeepsItsKeysWhileTheEditorIsGoneAndTakesTheirsAgainOnReturn)
{
    connectAskingFor({"a", "b"});
    ASSERT_TRUE(editor.setKey(0, 2, 1.5f, 0));
    ASSERT_TRUE(framesUntil([this] { return !keysOf("a").empty(); })) << link.problem();
    // The editor quits in the middle of a command.
    const std::vector<unsigned char> key = FakeSyncEditor::setKeyBytes(1, 9, 7.0f, 0);
    // Only the first six bytes of a set-key command are sent, leaving it unfinished when the
    // client is dropped.
    ASSERT_TRUE(editor.sendRaw({key.begin(), key.begin() + 6}));
    frame(0, false);
    editor.dropClient();
    ASSERT_TRUE(framesUntil([this] { return !link.connected(); }));
    // On disconnect the tracks keep the editor's keys and stay marked as held by the editor.
    EXPECT_EQ(keysOf("a"), (std::vector<TrackKey>{{2, 1.5f, TrackInterpolation::Step}}));
    EXPECT_TRUE(keysOf("b").empty());
    EXPECT_TRUE(link.heldByEditor("a"));
    EXPECT_EQ(link.statusText(), "sync: not connected (" + where() + ")");
    EXPECT_EQ(link.problem(), where() + " closed the connection");

    // A second on the link's clock allows it to try again.
    now += std::chrono::seconds(1);
    ASSERT_TRUE(editor.waitForTrackRequests(4, Patience, idleFrame())) << link.problem();
    ASSERT_TRUE(framesUntil([this] { return link.connected(); })) << link.problem();
    // On reconnecting, the same names are asked for again in the same order, making four requests
    // in all.
    EXPECT_EQ(editor.trackRequests(), (std::vector<std::string>{"a", "b", "a", "b"}));
    // The new connection takes track a over again, so its old keys give way to the editor's, of
    // which there are none.
    EXPECT_TRUE(keysOf("a").empty());
    // Nothing of the command cut short runs into the new connection's bytes.
    ASSERT_TRUE(editor.setKey(1, 3, 2.5f, 0));
    ASSERT_TRUE(framesUntil([this] { return !keysOf("b").empty(); })) << link.problem();
    EXPECT_EQ(keysOf("b"), (std::vector<TrackKey>{{3, 2.5f, TrackInterpolation::Step}}));
}

TEST_F(SyncEditorLinkTest, TriesToConnectAgainAtMostOnceASecond)
{
    connectAskingFor({"a"});
    editor.dropClient();
    ASSERT_TRUE(framesUntil([this] { return !link.connected(); }));
    const Clock::time_point firstAttempt = now;
    // Neither at the moment of the drop nor 999 ms later does the link try to connect again.
    for (const auto later : {std::chrono::milliseconds(0), std::chrono::milliseconds(999)}) {
        now = firstAttempt + later;
        // Long enough for an attempt, had one been made, to be greeted.
        for (int frames = 0; frames < 50; ++frames) {
            frame(0, false);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_EQ(editor.greetedClients(), 1) << "after " << later.count() << " ms";
    }
    now = firstAttempt + std::chrono::seconds(1);
    // Exactly one second after the drop, a second client reaches the editor.
    EXPECT_TRUE(editor.waitForClients(2, Patience, idleFrame())) << link.problem();
}

TEST(SyncEditorLink, ConnectsWhenTheEditorStartsLate)
{
    // A port that nothing listens on once its editor is gone.
    const std::uint16_t port = FakeSyncEditor().port();
    TrackLibrary tracks;
    RecordingHandler handler;
    SyncEditorLink link("127.0.0.1", port, tracks, handler);
    Clock::time_point now = Clock::now();
    const auto frame = [&] { link.update(0, false, now); };
    link.askFor({"a"});
    // Waits until the failed connection shows up in problem.
    ASSERT_TRUE(framesUntil(frame, [&] { return !link.problem().empty(); }));
    EXPECT_THAT(link.problem(), HasSubstr("cannot connect to 127.0.0.1:" + std::to_string(port)));
    EXPECT_FALSE(link.connected());

    FakeSyncEditor::Options options;
    options.port = port;
    FakeSyncEditor editor(options);
    // A second later the link tries again, and this time the editor is there to answer.
    now += std::chrono::seconds(1);
    ASSERT_TRUE(editor.waitForTrackRequests(1, Patience, frame)) << link.problem();
    EXPECT_TRUE(framesUntil(frame, [&] { return link.connected(); }));
    EXPECT_EQ(editor.trackRequests(), std::vector<std::string>{"a"});
}

TEST(SyncEditorLink, LeavesAnEditorThatAnswersTheGreetingOtherwise)
{
    FakeSyncEditor::Options options;
    // A reply other than the expected greeting must make the link give up on this editor.
    options.reply = "hello, world";
    FakeSyncEditor editor(options);
    TrackLibrary tracks;
    tracks.track("a").setKeys({{0, 9.0f}});
    RecordingHandler handler;
    SyncEditorLink link("127.0.0.1", editor.port(), tracks, handler);
    link.askFor({"a"});
    // A fixed clock: this test needs no retry.
    const auto frame = [&] { link.update(0, false, Clock::time_point()); };
    ASSERT_TRUE(framesUntil(frame, [&] { return !link.problem().empty(); }));
    EXPECT_THAT(link.problem(), HasSubstr("answered the greeting with something other than \"hello, demo!\""));
    EXPECT_FALSE(link.connected());
    EXPECT_FALSE(link.heldByEditor("a"));
    // The track was never taken over, so the key from the file stays.
    EXPECT_EQ(tracks.track("a").keys().size(), 1u);
    EXPECT_TRUE(editor.waitForDisconnect(Patience, frame));
    EXPECT_TRUE(editor.trackRequests().empty());
}

struct MalformedCommand {
    const char* label;
    std::vector<unsigned char> bytes;
    const char* problem;
};

void PrintTo(const MalformedCommand& command, std::ostream* out)
{
    *out << command.label;
}

// Each case holds bytes that end the link and the problem text expected after the address. The
// fixture asks for two tracks, so index 2 is past the end. Interpolation 4 is above Ramp, and row
// 0x80000000 is too large.
const MalformedCommand malformedCommands[] = {
    {"unknown_command", {9}, "sent unknown command 9"},
    {"track_request_from_the_editor", {2, 0, 0, 0, 1, 'x'}, "sent unknown command 2"},
    {"key_on_a_track_never_asked_for", FakeSyncEditor::setKeyBytes(2, 1, 1.0f, 0),
     "sent track index 2, and 2 tracks were asked for"},
    {"deletion_on_a_track_never_asked_for", FakeSyncEditor::deleteKeyBytes(0xFFFFFFFF, 1),
     "sent track index 4294967295"},
    {"interpolation_above_ramp", FakeSyncEditor::setKeyBytes(0, 1, 1.0f, 4), "sent interpolation 4"},
    {"row_past_the_last", FakeSyncEditor::setKeyBytes(1, 0x80000000, 1.0f, 0), "sent row 2147483648"},
    {"value_not_a_number", FakeSyncEditor::setKeyBytes(0, 1, std::numeric_limits<float>::quiet_NaN(), 0),
     "sent the value nan"},
    {"infinite_value", FakeSyncEditor::setKeyBytes(0, 1, -std::numeric_limits<float>::infinity(), 0),
     "sent the value -inf"},
};

class SyncEditorMalformedCommand : public SyncEditorLinkTest, public testing::WithParamInterface<MalformedCommand> {};

TEST_P(SyncEditorMalformedCommand, ClosesTheLinkAndKeepsTheKeys)
{
    connectAskingFor({"a", "b"});
    ASSERT_TRUE(editor.setKey(0, 5, 3.0f, 0));
    ASSERT_TRUE(framesUntil([this] { return !keysOf("a").empty(); })) << link.problem();
    // A good command after the bad one is not carried out either.
    ASSERT_TRUE(editor.sendRaw(joined({GetParam().bytes, FakeSyncEditor::setRowBytes(99)})));
    ASSERT_TRUE(framesUntil([this] { return !link.connected(); }));
    EXPECT_THAT(link.problem(), HasSubstr(where() + " " + GetParam().problem));
    EXPECT_TRUE(editor.waitForDisconnect(Patience, idleFrame()));
    // The key set before the bad command stays in place.
    EXPECT_EQ(keysOf("a"), (std::vector<TrackKey>{{5, 3.0f, TrackInterpolation::Step}}));
    EXPECT_TRUE(keysOf("b").empty());
    EXPECT_TRUE(handler.events.empty());
}

INSTANTIATE_TEST_SUITE_P(Commands, SyncEditorMalformedCommand, testing::ValuesIn(malformedCommands),
                         [](const testing::TestParamInfo<MalformedCommand>& info) { return info.param.label; });

TEST_F(SyncEditorLinkTest, CommandsSplitAcrossReadsAreCarriedOutWhole)
{
    connectAskingFor({"a"});
    const std::vector<unsigned char> bytes =
        joined({FakeSyncEditor::setKeyBytes(0, 4, 2.5f, 1), FakeSyncEditor::setKeyBytes(0, 8, -3.0f, 0),
                FakeSyncEditor::setRowBytes(12), FakeSyncEditor::pauseBytes(true), FakeSyncEditor::saveTracksBytes()});
    // A byte at a time, with a frame reading each.
    for (const unsigned char byte : bytes) {
        ASSERT_TRUE(editor.sendRaw({byte}));
        frame(0, false);
    }
    ASSERT_TRUE(framesUntil([this] { return handler.events.size() >= 3; })) << link.problem();
    // The first key was sent with interpolation 1 (Linear), the second with 0 (Step).
    EXPECT_EQ(keysOf("a"), (std::vector<TrackKey>{{4, 2.5f, TrackInterpolation::Linear},
                                                   {8, -3.0f, TrackInterpolation::Step}}));
    EXPECT_EQ(handler.events, (std::vector<std::string>{"seek 12", "pause", "save"}));
    EXPECT_TRUE(link.connected());
}

// Whatever the editor sends, the link takes only sound keys: each of a valid stream's mutations
// (bytes changed, dropped or added at random, from a fixed seed) either plays or closes the
// connection, and the tracks hold finite values on rows 0 and up with a known interpolation.
TEST_F(SyncEditorLinkTest, MutatedStreamsLeaveOnlySoundKeys)
{
    connectAskingFor({"a", "b"});
    const std::vector<unsigned char> valid =
        joined({FakeSyncEditor::setKeyBytes(0, 4, 2.5f, 1), FakeSyncEditor::setKeyBytes(1, 8, -3.0f, 3),
                FakeSyncEditor::deleteKeyBytes(0, 4), FakeSyncEditor::setRowBytes(12), FakeSyncEditor::pauseBytes(true),
                FakeSyncEditor::setKeyBytes(0, 16, 0.5f, 2)});
    // The fixed seed gives the same 40 streams on every run.
    std::mt19937 random(35);
    int connections = 1;
    for (int stream = 0; stream < 40; ++stream) {
        std::vector<unsigned char> bytes = valid;
        for (int change = 0; change < 3; ++change) {
            // Three random edits per stream, each one an overwrite, a deletion or an insertion at
            // a random position.
            const std::size_t at = random() % bytes.size();
            switch (random() % 3) {
            case 0:
                bytes[at] = static_cast<unsigned char>(random());
                break;
            case 1:
                bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(at));
                break;
            default:
                bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), static_cast<unsigned char>(random()));
            }
        }
        ASSERT_TRUE(editor.sendRaw(bytes)) << "stream " << stream;
        for (int frames = 0; frames < 20; ++frames) {
            frame(0, false);
        }
        for (const char* name : {"a", "b"}) {
            for (const TrackKey& key : keysOf(name)) {
                EXPECT_TRUE(std::isfinite(key.value)) << "stream " << stream;
                EXPECT_GE(key.row, 0) << "stream " << stream;
                EXPECT_LE(static_cast<int>(key.interpolation), 3) << "stream " << stream;
            }
        }
        // A stream that closed the link is followed by moving the clock two seconds, past the
        // one-second wait, and waiting for the next client to connect.
        if (!link.connected()) {
            // Back for the next stream: the link tries again a second later.
            now += std::chrono::seconds(2);
            // connections counts the clients the editor has seen so far, starting with the
            // fixture's own.
            ASSERT_TRUE(editor.waitForClients(++connections, Patience, idleFrame())) << link.problem();
            ASSERT_TRUE(framesUntil([this] { return link.connected(); })) << link.problem();
        }
    }
}

} // namespace
