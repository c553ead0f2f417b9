/*
 * Keeps a non-blocking TCP session with the sync editor, driven by update() once a frame. A closed
 * socket is retried at most once per RetryInterval, the greeting goes out once per connection, and
 * up to MostBytesPerUpdate bytes are appended to `received` and worked through as whole commands.
 * No command is read until the editor's reply matches GreetingReply byte for byte; then every
 * requested track is asked for with GetTrack, and key commands name tracks by their index in
 * `requested`. Malformed input closes the connection through fail(), and forgetConnection() drops
 * what belonged to that connection.
 */
#include "demo/live/SyncEditorLink.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <span>

namespace {

constexpr std::string_view Greeting = "hello, synctracker!";
constexpr std::string_view GreetingReply = "hello, demo!";

// These values are the first byte of each message on the wire. GetTrack is only ever sent by the
// demo, so commandSize treats it as unknown.
enum Command : unsigned char { SetKey = 0, DeleteKey = 1, GetTrack = 2, SetRow = 3, Pause = 4, SaveTracks = 5 };

constexpr auto RetryInterval = std::chrono::seconds(1);
// A frame takes no more than this from an editor that floods it; the rest waits in the socket.
constexpr std::size_t MostBytesPerUpdate = 64 * 1024;

// The bytes a command takes, its own byte included; 0 for one the editor does not send.
std::size_t commandSize(unsigned char command)
{
    // Sizes are the command byte plus its arguments: SetKey 1 + index 4 + row 4 + float 4 +
    // interpolation 1 = 14, DeleteKey 1 + 4 + 4 = 9, SetRow 1 + 4 = 5, Pause 1 + 1 = 2.
    switch (command) {
    case SetKey:
        return 14;
    case DeleteKey:
        return 9;
    case SetRow:
        return 5;
    case Pause:
        return 2;
    case SaveTracks:
        return 1;
    default:
        return 0;
    }
}

std::uint32_t bigEndian(const unsigned char* bytes)
{
    // Most significant byte first, and the caller must have four bytes in place; for example 00 00
    // 01 02 gives 258.
    return static_cast<std::uint32_t>(bytes[0]) << 24 | static_cast<std::uint32_t>(bytes[1]) << 16 |
           static_cast<std::uint32_t>(bytes[2]) << 8 | static_cast<std::uint32_t>(bytes[3]);
}

void putBigEndian(std::vector<unsigned char>& bytes, std::uint32_t value)
{
    // Appends the four bytes most significant first, with shifts of 24, 16, 8 and 0, so 258
    // appends 00 00 01 02.
    for (int shift = 24; shift >= 0; shift -= 8) {
        bytes.push_back(static_cast<unsigned char>(value >> shift));
    }
}

// memcpy rather than std::bit_cast: the page's libc++ has no bit_cast.
float floatFromBits(std::uint32_t bits)
{
    // The four bytes are read as the float's own bit pattern, so 0x3F800000 gives 1.0f.
    float value = 0.0f;
    static_assert(sizeof value == sizeof bits);
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::span<const unsigned char> bytesOf(std::string_view text)
{
    // The span views the text's bytes without copying, so the text must outlive it; Greeting is a
    // constexpr literal.
    return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

} // namespace

SyncEditorLink::SyncEditorLink(std::string host, std::uint16_t port, TrackLibrary& tracks, SyncEditorHandler& handler)
    : editor(platform::HostPort{std::move(host), port}), tracks(tracks), handler(handler)
{
}

void SyncEditorLink::askFor(const std::vector<std::string>& trackNames)
{
    // Names already asked for are skipped, so each keeps the index it got first; key commands use
    // that index, and moving a name would send keys to the wrong track.
    for (const std::string& name : trackNames) {
        if (std::find(requested.begin(), requested.end(), name) != requested.end()) {
            continue;
        }
        requested.push_back(name);
        if (connected()) {
            takeTrack(name);
        }
    }
}

void SyncEditorLink::update(std::uint32_t row, bool playing)
{
    // This overload uses the steady clock, while the other takes the time as an argument.
    update(row, playing, Clock::now());
}

void SyncEditorLink::update(std::uint32_t row, bool playing, Clock::time_point now)
{
    // The order matters: reconnect if closed, send the greeting, flush queued output, read at most
    // MostBytesPerUpdate bytes, then act on whole commands.
    connectWhenDue(now);
    if (editor.state() != platform::TcpClient::State::Connected) {
        return;
    }
    if (!greetingSent) {
        editor.send(bytesOf(Greeting));
        greetingSent = true;
    }
    editor.flush();
    editor.receive(received, MostBytesPerUpdate);
    const bool sought = carryOutReceived();
    // After a seek, `row` still holds the time from before it, and reporting it would move the
    // editor back. connected() is checked again because a malformed command may have just closed
    // the link.
    if (playing && !sought && connected()) {
        reportRow(row);
    }
}

bool SyncEditorLink::connected() const
{
    // `greeted` stays true after the socket closes until the next update's forgetConnection, so
    // the socket state is checked as well.
    return greeted && editor.state() == platform::TcpClient::State::Connected;
}

std::string SyncEditorLink::statusText() const
{
    const std::string where = platform::hostPortText(editor.server());
    return connected() ? "sync: connected to " + where : "sync: not connected (" + where + ")";
}

bool SyncEditorLink::heldByEditor(std::string_view trackName) const
{
    return held.find(trackName) != held.end();
}

void SyncEditorLink::connectWhenDue(Clock::time_point now)
{
    // Only a closed socket leads to a new attempt. forgetConnection runs on every closed frame,
    // which is harmless because it only resets. The first attempt is immediate; lastAttempt is set
    // before connect(), so with a failure at t=0, a frame at 0.5 s waits and a frame at 1.0 s
    // tries again.
    if (editor.poll() != platform::TcpClient::State::Closed) {
        return;
    }
    forgetConnection();
    if (lastAttempt && now - *lastAttempt < RetryInterval) {
        return;
    }
    lastAttempt = now;
    editor.connect();
}

void SyncEditorLink::forgetConnection()
{
    greetingSent = false;
    greeted = false;
    // A command cut short by the close must not run into the next connection's bytes.
    received.clear();
    lastReportedRow.reset();
}

bool SyncEditorLink::carryOutReceived()
{
    // readGreetingReply returns the bytes it used: the reply's length once it is complete, or 0
    // when it is still partial or wrong. A wrong reply leaves `greeted` false, so the loop never
    // starts.
    std::size_t done = greeted ? 0 : readGreetingReply();
    bool sought = false;
    // Commands that came before the editor closed still count; none after a malformed one.
    while (greeted && done < received.size()) {
        // An unknown command fails on its first byte; a known one waits for all of its bytes.
        const std::size_t size = commandSize(received[done]);
        // For an unknown byte the size is 0, so the length test passes and carryOut fails on that
        // byte. A known command with missing bytes stops the loop and waits for more.
        if (received.size() - done < size || !carryOut(received.data() + done, sought)) {
            break;
        }
        done += size;
    }
    // Only the consumed prefix is erased. With 20 bytes holding one SetKey and 6 bytes of the
    // next, done is 14 and 6 bytes stay for the next frame.
    received.erase(received.begin(), received.begin() + static_cast<std::ptrdiff_t>(done));
    return sought;
}

std::size_t SyncEditorLink::readGreetingReply()
{
    // Only the bytes that have arrived are compared with the same-length prefix of the reply. A
    // reply split across frames is therefore accepted piece by piece, and a wrong byte fails at
    // once.
    const std::size_t size = std::min(received.size(), GreetingReply.size());
    if (!std::equal(received.begin(), received.begin() + static_cast<std::ptrdiff_t>(size), GreetingReply.begin())) {
        fail("answered the greeting with something other than \"" + std::string(GreetingReply) + "\"");
        return 0;
    }
    if (size < GreetingReply.size()) {
        return 0;
    }
    // Commands that came in the same read right after the reply are carried out in this call,
    // starting at the returned size.
    startSession();
    return size;
}

void SyncEditorLink::startSession()
{
    greeted = true;
    // Each new connection asks again for every track in `requested` order, so the editor's indices
    // match this list.
    for (const std::string& name : requested) {
        takeTrack(name);
    }
}

void SyncEditorLink::takeTrack(const std::string& name)
{
    // From now on the editor's keys count, even when it has none for this track.
    tracks.track(name).setKeys({});
    // Names are never removed from `held`, so heldByEditor stays true after a disconnect.
    held.insert(name);
    // The message is GetTrack, the name's length in four big-endian bytes, then the name; "cam"
    // gives 02 00 00 00 03 'c' 'a' 'm'.
    std::vector<unsigned char> command{GetTrack};
    putBigEndian(command, static_cast<std::uint32_t>(name.size()));
    command.insert(command.end(), name.begin(), name.end());
    editor.send(command);
}

bool SyncEditorLink::carryOut(const unsigned char* command, bool& sought)
{
    // The caller has checked that all commandSize bytes are present; the arguments start after the
    // command byte.
    switch (command[0]) {
    case SetKey:
        return setKey(command + 1);
    case DeleteKey:
        return deleteKey(command + 1);
    case SetRow: {
        const std::uint32_t row = bigEndian(command + 1);
        // The editor knows where it sent us: that row is not reported back.
        lastReportedRow = row;
        sought = true;
        handler.editorSeeks(row);
        return true;
    }
    case Pause:
        // Any nonzero byte means paused.
        handler.editorPauses(command[1] != 0);
        return true;
    case SaveTracks:
        handler.editorSaves();
        return true;
    default:
        return fail("sent unknown command " + std::to_string(command[0]));
    }
}

bool SyncEditorLink::setKey(const unsigned char* arguments)
{
    std::int32_t row = 0;
    SyncTrack* track = keyedTrack(arguments, row);
    if (track == nullptr) {
        return false;
    }
    // The argument layout is: bytes 0–3 track index, 4–7 row, 8–11 float bits, 12 interpolation.
    const float value = floatFromBits(bigEndian(arguments + 8));
    const unsigned char interpolation = arguments[12];
    // Worded only for a refusal: keys come by the hundred.
    const auto where = [&] { return " for track \"" + track->name() + "\" row " + std::to_string(row); };
    // Effects turn values into sizes and counts: NaN or infinity must not reach them.
    if (!std::isfinite(value)) {
        return fail("sent the value " + std::to_string(value) + where());
    }
    if (interpolation > LastTrackInterpolation) {
        return fail("sent interpolation " + std::to_string(interpolation) + where() +
                    ", where 0 to 3 (step, linear, smooth, ramp) are known");
    }
    track->setKey({row, value, static_cast<TrackInterpolation>(interpolation)});
    return true;
}

bool SyncEditorLink::deleteKey(const unsigned char* arguments)
{
    std::int32_t row = 0;
    SyncTrack* track = keyedTrack(arguments, row);
    if (track != nullptr) {
        // False only when keyedTrack refused the command, which has already closed the connection.
        track->deleteKey(row);
    }
    return track != nullptr;
}

SyncTrack* SyncEditorLink::keyedTrack(const unsigned char* arguments, std::int32_t& row)
{
    const std::uint32_t index = bigEndian(arguments);
    const std::uint32_t editorRow = bigEndian(arguments + 4);
    // The index counts into `requested`, so it is valid only below its size.
    if (index >= requested.size()) {
        fail("sent track index " + std::to_string(index) + ", and " + std::to_string(requested.size()) +
             " tracks were asked for");
        return nullptr;
    }
    // Rows are stored signed, so 0x80000000 and above are refused rather than wrapped to negative.
    if (editorRow > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) {
        fail("sent row " + std::to_string(editorRow) + " for a key, past the last row " +
             std::to_string(std::numeric_limits<std::int32_t>::max()));
        return nullptr;
    }
    row = static_cast<std::int32_t>(editorRow);
    return &tracks.track(requested[index]);
}

bool SyncEditorLink::fail(const std::string& why)
{
    // The host:port prefix names the server in problem(). Returning false lets callers write
    // `return fail(...)`.
    editor.close(platform::hostPortText(editor.server()) + " " + why);
    return false;
}

void SyncEditorLink::reportRow(std::uint32_t row)
{
    // An empty optional never equals a row, so the first row after connecting or reconnecting is
    // always sent. SetRow stores the editor's own row here, so it is not echoed back.
    if (lastReportedRow == row) {
        return;
    }
    lastReportedRow = row;
    std::vector<unsigned char> command{SetRow};
    putBigEndian(command, row);
    editor.send(command);
}
