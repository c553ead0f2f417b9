#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "demo/live/LoopSpan.h"
#include "demo/live/Overlay.h"
#include "demo/load/LoadJob.h"
#include "demo/live/SyncEditorLink.h"

class PlayingDemo;
class LoadStaging;

namespace platform {
class FileWatcher;
}

// The demo maker's side of a live run: moving in time, the loop, the overlay, and reloading
// the production. A plain run that uses none of its keys or options plays as without it.
class Workbench : private SyncEditorHandler {
public:
    explicit Workbench(PlayingDemo& demo);
    ~Workbench() override;
    Workbench(const Workbench&) = delete;
    Workbench& operator=(const Workbench&) = delete;

    // After the tune started: --start-at and --loop; the overlay shows from the start with --watch.
    void start();
    // What the demo maker's keys ask for. Seeks and steps count from `now`, the time when the
    // keys were read. A frame step only means something to a frozen picture.
    void stepFrame(std::uint32_t now, int direction);
    void setLoopIn(std::uint32_t now) { span.setIn(now); }
    void setLoopOut(std::uint32_t now) { span.setOut(now); }
    void clearLoop() { span.clear(); }
    void toggleOverlay() { overlayOn = !overlayOn; }
    // With --watch: a reload once one of the production's files was written; when only shader
    // files were, their effects are rebuilt in place instead.
    void reloadIfFilesChanged();
    // With --watch, after a start that did not load: the error stays on the overlay, and a save
    // of any of `files` (those the script names) or of the script reloads.
    void waitForFix(const std::string& error, const std::vector<std::string>& files);
    // The playing effects of those shader files read and built again now; one that fails keeps
    // its last good shader, and the message shows on the overlay and on stderr.
    void rebuildShaders(const std::vector<std::string>& files);
    // Time as the frame about to be drawn reads it, after the loop: past the out point it
    // goes back to the in point, music and all.
    std::uint32_t frameTime(std::uint32_t clockTime);
    // Once per seek while paused: the one frame that shows the new time.
    bool takePausedFrame();
    // While paused: the frozen frame drawn once more, for what the overlay shows.
    void redrawWhilePaused() { pausedFrameDue = true; }
    // Drawn over the finished timeline, before the picture is shown.
    void afterTimeline();

    // Moves demo time and the music together; effects are told of the jump. Paused, the frame
    // of the new time is drawn once.
    void seekTo(std::uint32_t time);

    // Starts a reload: the script is read again and changed pictures and models decoded on a
    // thread of its own while the old timeline plays on; frames then upload and make what is
    // new, a piece at a time, and one swaps the new timeline in. Textures, models and effects
    // that did not change are kept; a failure changes nothing. One line on stderr either way.
    // Asked during a reload, another follows it.
    void requestReload();
    // Called before each frame, paused or not: moves a reload on by as much as fits beside the
    // frame's own drawing.
    void advanceReload();
    bool reloading() const { return job != nullptr || staging != nullptr; }
    // What the last advanceReload took: the reload's own share of that frame, swap included.
    std::chrono::steady_clock::duration reloadWorkInLastFrame() const { return lastReloadWork; }
    // A whole reload, done before it returns; true when the new timeline plays.
    bool reload();

    // Once a pass, paused or not: with --sync, what the editor sent is carried out and the row
    // that plays is reported to it.
    void syncWithEditor();
    const SyncEditorLink* editorLink() const { return sync.get(); }

    bool overlayShown() const { return overlayOn; }
    const Overlay& overlayState() const { return overlay; }
    const LoopSpan& loop() const { return span; }

private:
    using Clock = std::chrono::steady_clock;

    std::vector<std::string> productionFiles() const;
    void tellLooseFiles();
    void watchProduction();
    void startStaging();
    void stageFor(Clock::duration budget);
    void finishReload();
    void failReload(std::string error);
    void reloadAgainIfAsked();
    long long reloadMilliseconds() const;

    void editorSeeks(std::uint32_t row) override;
    void editorPauses(bool paused) override;
    void editorSaves() override;
    const MusicalTime& tempo() const;
    std::set<std::string> tracksHeldByEditor() const;
    void askEditorForTracks();

    // One frame of 1/60 s from `time`, on the grid of whole frames.
    static std::uint32_t frameStep(std::uint32_t time, int direction);

    PlayingDemo& demo;
    LoopSpan span;
    Overlay overlay;
    bool overlayOn = false;
    bool pausedFrameDue = false;
    std::unique_ptr<platform::FileWatcher> watcher;
    // The production's files as they were when it loaded.
    FileStamps stamps;
    std::unique_ptr<LoadJob> job;
    std::unique_ptr<LoadStaging> staging;
    bool reloadAsked = false;
    bool jobJustStarted = false;
    bool lastReloadFailed = false;
    Clock::time_point reloadBegan;
    // When the last advanceReload ended: what passes until the next is the frame's own work.
    Clock::time_point advanced;
    Clock::duration lastReloadWork{};
    std::unique_ptr<SyncEditorLink> sync;
};
