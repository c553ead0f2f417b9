#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/TcpClient.h"
#include "script/SyncTrack.h"

// What the editor's commands do to the demo that plays.
class SyncEditorHandler {
public:
    virtual ~SyncEditorHandler() = default;
    virtual void editorSeeks(std::uint32_t row) = 0;
    virtual void editorPauses(bool paused) = 0;
    virtual void editorSaves() = 0;
};

// A live run's connection to the GNU Rocket sync editor, the server: the editor's keys go into the
// tracks as they come, its seeks, pauses and saves to the handler; the row that plays goes back
// to it. Polled once a frame and never waiting; it connects again whenever the editor is gone.
class SyncEditorLink {
public:
    using Clock = std::chrono::steady_clock;

    // No connection yet: update() makes the first attempt. The host is resolved here.
    SyncEditorLink(std::string host, std::uint16_t port, TrackLibrary& tracks, SyncEditorHandler& handler);

    // The tracks a script names, in its order; new ones are asked for now when connected.
    void askFor(const std::vector<std::string>& trackNames);
    // Connects when due (an attempt at most once a second), carries out what the editor sent in
    // order, then reports `row` when `playing` and it changed.
    void update(std::uint32_t row, bool playing);
    void update(std::uint32_t row, bool playing, Clock::time_point now);

    // The editor answered our greeting on a connection that is still open.
    bool connected() const;
    // For the overlay: "sync: connected to HOST:PORT" or "sync: not connected (HOST:PORT)".
    std::string statusText() const;
    // Why the last attempt or connection ended ("" while connected or before anything failed):
    // a host that did not resolve, a refused connection, the editor's close or a malformed command.
    const std::string& problem() const { return editor.problem(); }
    // True for a track whose keys came from the editor during this connection or an earlier one
    // (a reload must not read its file over them).
    bool heldByEditor(std::string_view trackName) const;

private:
    void connectWhenDue(Clock::time_point now);
    void forgetConnection();
    // True when the editor sought: the row this frame was given is then the old one.
    bool carryOutReceived();
    std::size_t readGreetingReply();
    void startSession();
    void takeTrack(const std::string& name);
    // False when the command was malformed: the connection is then closed.
    bool carryOut(const unsigned char* command, bool& sought);
    bool setKey(const unsigned char* arguments);
    bool deleteKey(const unsigned char* arguments);
    // The track and row a key command names, or null when either is not one (the connection
    // is then closed).
    SyncTrack* keyedTrack(const unsigned char* arguments, std::int32_t& row);
    bool fail(const std::string& why);
    void reportRow(std::uint32_t row);

    platform::TcpClient editor;
    TrackLibrary& tracks;
    SyncEditorHandler& handler;
    // In the order first asked: the editor numbers them so.
    std::vector<std::string> requested;
    std::set<std::string, std::less<>> held;
    std::optional<Clock::time_point> lastAttempt;
    // The connection's own state, forgotten when it closes.
    bool greetingSent = false;
    bool greeted = false;
    std::vector<unsigned char> received;
    std::optional<std::uint32_t> lastReportedRow;
};
