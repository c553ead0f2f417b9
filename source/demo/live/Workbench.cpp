/*
 * Drives a live run around a PlayingDemo. start() applies the run options, and per-frame calls
 * move time, watch files, exchange data with the sync editor and draw the overlay. A reload lives
 * first in `job` (reading and decoding) and then in `staging` (a LoadStaging stepped within a
 * budget each frame); only one of them exists at a time, and reloading() is true while either
 * does. finishReload or failReload ends a reload with one line on stderr and the overlay, then
 * starts one asked for meanwhile. pausedFrameDue is raised by anything a frozen picture must show
 * and is consumed once by takePausedFrame.
 */
#include "demo/live/Workbench.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "demo/player/PlayingDemo.h"
#include "demo/load/ProductionReading.h"
#include "demo/load/LoadStaging.h"
#include "demo/load/ShaderFiles.h"
#include "demo/load/TrackFiles.h"
#include "script/ScriptTracks.h"
#include "script/SyncTrack.h"
#include "demo/player/RunOptions.h"
#include "effects/ShaderStandardEffect.h"
#include "media/DataSource.h"
#include "media/RenderTexture.h"
#include "platform/FileWatcher.h"

namespace {

// About 16.667 ms; frameStep keeps times on this grid.
constexpr double frameMilliseconds = 1000.0 / 60.0;

std::uint64_t steadyMilliseconds()
{
    // The steady clock keeps the overlay's frame rate from jumping when wall-clock time changes.
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

std::string joined(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names) {
        // {"a", "b"} gives "a, b", and an empty list gives "".
        text += (text.empty() ? "" : ", ") + name;
    }
    return text;
}

} // namespace

Workbench::Workbench(PlayingDemo& demo) : demo(demo) {}

Workbench::~Workbench() = default;

void Workbench::start()
{
    const RunOptions& options = demo.runOptions();
    overlayOn = options.watch;
    advanced = Clock::now();
    // These stamps are handed to the first reload's request.
    stamps = stampFiles(productionFiles());
    if (options.watch) {
        watcher = std::make_unique<platform::FileWatcher>();
        std::string reason;
        // When watching cannot start, the run goes on with `watcher` null, so reloadIfFilesChanged
        // and watchProduction do nothing.
        if (!watcher->ready(reason)) {
            std::fprintf(stderr, "demoplayer: cannot watch the production's files (%s); F9 reloads\n",
                         reason.c_str());
            watcher.reset();
        }
        watchProduction();
    }
    if (options.loop) {
        // The loop is set before the seek below so that the seek can use its in point.
        span.setIn(options.loop->first);
        span.setOut(options.loop->second);
    }
    // A loop plays its span from the start; --start-at, when given too, says where.
    if (options.startAt) {
        seekTo(*options.startAt);
    } else if (options.loop) {
        seekTo(options.loop->first);
    }
    if (options.watch) {
        tellLooseFiles();
    }
    if (options.syncEditor) {
        sync = std::make_unique<SyncEditorLink>(options.syncEditor->host, options.syncEditor->port,
                                                demo.syncTrackLibrary(), static_cast<SyncEditorHandler&>(*this));
        askEditorForTracks();
        if (!tempo().hasTempo()) {
            std::fputs("demoplayer: the production gives no bpm: the sync editor's rows stay at 0\n", stderr);
        }
    }
}

const MusicalTime& Workbench::tempo() const
{
    return demo.production().script.settings.tempo;
}

void Workbench::askEditorForTracks()
{
    std::vector<std::string> names;
    // The script's order is kept; askFor skips names it already has, so calls after a reload only
    // add new tracks.
    for (const TrackUse& use : tracksUsed(demo.production().script)) {
        names.push_back(use.name);
    }
    sync->askFor(names);
}

std::set<std::string> Workbench::tracksHeldByEditor() const
{
    std::set<std::string> held;
    if (sync) {
        for (const std::string& name : demo.syncTrackLibrary().names()) {
            if (sync->heldByEditor(name)) {
                held.insert(name);
            }
        }
    }
    return held;
}

void Workbench::syncWithEditor()
{
    if (!sync) {
        return;
    }
    // Read before the update so that the frame where the connection drops also redraws a paused
    // picture.
    const bool wasConnected = sync->connected();
    sync->update(tempo().rowAt(demo.time()), !demo.isPaused());
    // A paused picture shows the editor's changes as they come.
    if (demo.isPaused() && (sync->connected() || wasConnected)) {
        pausedFrameDue = true;
    }
}

void Workbench::editorSeeks(std::uint32_t row)
{
    // The editor's row is turned into demo time and passed through seekTarget with 0 and the
    // production's length.
    seekTo(seekTarget(tempo().timeOfRow(row), 0, demo.production().length));
}

void Workbench::editorPauses(bool paused)
{
    demo.setPaused(paused);
    // Pausing asks for one frame; unpausing clears the request because playback draws anyway.
    pausedFrameDue = paused;
}

// The editor's save: every track into its file in the production's folder.
void Workbench::editorSaves()
{
    std::string error;
    const std::vector<std::string> names = demo.syncTrackLibrary().names();
    // Every track in the library is written, not only those the editor holds. A failure reaches
    // the overlay's error but does not turn the overlay on.
    if (writeTrackFiles(demo.syncTrackLibrary(), names, &error)) {
        std::fprintf(stderr, "demoplayer: saved %zu track file%s\n", names.size(), names.size() == 1 ? "" : "s");
    } else {
        std::fprintf(stderr, "demoplayer: cannot save the tracks: %s\n", error.c_str());
        overlay.showError("Cannot save the tracks: " + error);
    }
}

// The data files the folder holds beside data.dat: each of them is read from the folder.
void Workbench::tellLooseFiles()
{
    if (!archiveAvailable()) {
        return;
    }
    const Production& production = demo.production();
    // Sorting and deduplicating count a file used twice only once, and empty names such as a
    // missing music file are not counted. With three loose files the line reads "3 files come from
    // the folder over " plus the archive name.
    std::vector<std::string> files{LoadingPictureFile, production.musicFile};
    for (const ResourceName& texture : namesOf(production.textures)) {
        files.push_back(texture.file);
    }
    const std::vector<std::string> shaders = shaderFiles(production.script);
    files.insert(files.end(), shaders.begin(), shaders.end());
    std::sort(files.begin(), files.end());
    files.erase(std::unique(files.begin(), files.end()), files.end());
    const auto loose = std::count_if(files.begin(), files.end(), [](const std::string& file) {
        return !file.empty() && looseFileExists(file);
    });
    const std::string line = std::to_string(loose) + (loose == 1 ? " file comes" : " files come") +
                             " from the folder over " + ArchiveFileName;
    std::fprintf(stderr, "demoplayer: %s\n", line.c_str());
    overlay.setReloadResult(line, false);
}

void Workbench::waitForFix(const std::string& error, const std::vector<std::string>& files)
{
    overlay.setReloadResult(error, true);
    overlayOn = true;
    // So that the reload's line names the file whose save made it load.
    stamps = stampFiles(files);
    if (watcher) {
        // Watching exactly these files makes a save of any of them start the reload.
        watcher->watch(files);
    }
}

void Workbench::seekTo(std::uint32_t time)
{
    demo.seek(time);
    // When playing, this clears any earlier request, since frames are drawn anyway.
    pausedFrameDue = demo.isPaused();
}

std::uint32_t Workbench::frameStep(std::uint32_t time, int direction)
{
    // The time is rounded to the nearest whole frame before stepping. At 40 ms: 40/16.667 = 2.4,
    // which rounds to 2, plus 1 is 3, giving 50 ms. Stepping back from 5 ms gives −1, which is
    // clamped to frame 0, or 0 ms.
    const double frame = std::round(static_cast<double>(time) / frameMilliseconds) + direction;
    return static_cast<std::uint32_t>(std::lround(std::max(frame, 0.0) * frameMilliseconds));
}

void Workbench::stepFrame(std::uint32_t now, int direction)
{
    if (demo.isPaused()) {
        seekTo(seekTarget(frameStep(now, direction), 0, demo.production().length));
    }
}

void Workbench::reloadIfFilesChanged()
{
    if (!watcher) {
        return;
    }
    const std::vector<std::string> changed = watcher->changed();
    if (changed.empty()) {
        return;
    }
    // A shader file alone is rebuilt in its effects, at once; anything else reloads the whole.
    const std::vector<std::string> shaders = shaderFiles(demo.production().script);
    // A changed script or texture makes this false. During a reload even shader-only changes go to
    // requestReload, so they are queued behind it rather than rebuilt under it.
    const bool onlyShaders = std::all_of(changed.begin(), changed.end(), [&](const std::string& file) {
        return std::find(shaders.begin(), shaders.end(), file) != shaders.end();
    });
    if (onlyShaders && !reloading()) {
        rebuildShaders(changed);
    } else {
        requestReload();
    }
}

void Workbench::rebuildShaders(const std::vector<std::string>& files)
{
    std::string errors;
    std::vector<std::string> rebuilt;
    // Every effect using a changed file is rebuilt, so one file shared by two effects rebuilds
    // both.
    for (ShaderStandardEffect* shader : shaderEffects(demo.production().effects)) {
        const std::string& file = shader->settings.file;
        if (std::find(files.begin(), files.end(), file) == files.end()) {
            continue;
        }
        DataSource source(demo.readsArchive(), {file}, demo.runOptions().watch);
        const std::string error = loadShaderFile(*shader, source);
        if (error.empty()) {
            rebuilt.push_back(shader->name);
        } else {
            std::fprintf(stderr, "demoplayer: %s\n", error.c_str());
            errors += (errors.empty() ? "" : "\n") + error;
        }
    }
    // Stamps are refreshed for these files whether or not the rebuild worked, so they match what
    // is on disk now.
    for (const auto& [file, stamp] : stampFiles(files)) {
        stamps[file] = stamp;
    }
    pausedFrameDue = demo.isPaused();
    if (!errors.empty()) {
        // The last good shader plays on; the message stays in sight until a rebuild works.
        overlay.setReloadResult(errors + "\nthe last good shader plays on", true);
        overlayOn = true;
        return;
    }
    // With files {"a.frag"} and effects glow and blur this reads "rebuilt shader a.frag in effect
    // glow, blur"; when no effect uses the file, the effect list is empty.
    const std::string line = "rebuilt shader " + joined(files) + " in effect " + joined(rebuilt);
    std::fprintf(stderr, "demoplayer: %s\n", line.c_str());
    overlay.setReloadResult(line, false);
}

std::vector<std::string> Workbench::productionFiles() const
{
    const Production& production = demo.production();
    // The :: qualifier reaches the free function of the same name rather than this member.
    return ::productionFiles(production.musicFile, namesOf(production.textures), namesOf(production.models),
                             shaderFiles(production.script), trackFiles(production.script));
}

void Workbench::watchProduction()
{
    if (watcher) {
        watcher->watch(productionFiles());
    }
}

void Workbench::requestReload()
{
    // Several requests during one reload collapse into one flag and so into one follow-up reload.
    if (reloading()) {
        reloadAsked = true;
        return;
    }
    demo.getReadyForReloads();
    reloadBegan = Clock::now();
    // This lets the next advanceReload wait briefly for the script instead of drawing the old
    // timeline again.
    jobJustStarted = true;
    LoadRequest request = demo.loadRequest();
    request.stamps = stamps;
    request.tracksHeldByEditor = tracksHeldByEditor();
    job = std::make_unique<LoadJob>(std::move(request));
}

bool Workbench::reload()
{
    requestReload();
    // This repeats because finishing or failing may start a queued reload, so it returns only once
    // none is left; the result is that of the last one.
    while (reloading()) {
        if (job) {
            startStaging();
        }
        stageFor(Clock::duration::max());
    }
    return !lastReloadFailed;
}

void Workbench::advanceReload()
{
    const Clock::time_point now = Clock::now();
    // A quarter of what the last frame took itself, so that the frame doing it stays well under
    // twice the one before, even with the new effects' first drawing on top; half a 60 Hz
    // frame at most.
    const Clock::duration budget =
        std::clamp<Clock::duration>((now - advanced) / 4, std::chrono::milliseconds(1), std::chrono::milliseconds(8));
    // A script alone is read in far less than a frame: the first frame after the request
    // waits for it, half the budget at most, rather than draw the old timeline once more.
    if (job && job->finishedWithin(jobJustStarted ? budget / 2 : Clock::duration::zero())) {
        startStaging();
    }
    jobJustStarted = false;
    // What is left of the budget after any wait; it may be zero or negative, and stageFor still
    // does one piece.
    stageFor(budget - (Clock::now() - now));
    advanced = Clock::now();
    // This covers all of the reload's work in this frame, from the wait to the swap.
    lastReloadWork = advanced - now;
}

void Workbench::startStaging()
{
    PreparedLoad prepared = job->take();
    // The request is copied before the job is destroyed because LoadStaging is built from it.
    const LoadRequest request = job->request();
    job.reset();
    if (!prepared.ready) {
        failReload(prepared.error);
        return;
    }
    staging = std::make_unique<LoadStaging>(demo, request, std::move(prepared));
}

// At least one piece, then as many as the budget holds; the swap once all are done.
void Workbench::stageFor(Clock::duration budget)
{
    const Clock::time_point began = Clock::now();
    bool first = true;
    // `first` forces one piece even with no budget, so every reload moves forward. The loop ends
    // once finish or fail resets `staging`.
    while (staging && (first || Clock::now() - began < budget)) {
        first = false;
        if (staging->complete()) {
            finishReload();
        } else if (!staging->step()) {
            failReload(staging->error());
        }
    }
}

long long Workbench::reloadMilliseconds() const
{
    return static_cast<long long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - reloadBegan).count());
}

void Workbench::finishReload()
{
    // Track keys are applied before the commit, skipping tracks the editor holds.
    applyTrackKeys(staging->preparation().trackKeys, demo.syncTrackLibrary(),
                   [this](const std::string& name) { return sync && sync->heldByEditor(name); });
    const std::string summary = staging->commit();
    const PreparedLoad& prepared = staging->preparation();
    const std::set<std::string>& changed = prepared.changed;
    const std::string changes =
        changed.empty() ? "nothing changed" : joined({changed.begin(), changed.end()}) + " changed";
    // The prepared load's stamps become what the next reload compares against.
    stamps = prepared.stamps;
    staging.reset();
    demo.getReadyForReloads().trim();
    lastReloadFailed = false;
    pausedFrameDue = demo.isPaused();
    // The set of files and tracks may have changed, so both are registered again.
    watchProduction();
    if (sync) {
        askEditorForTracks();
    }
    const std::string line = "reloaded in " + std::to_string(reloadMilliseconds()) + " ms: " + changes + "; " + summary;
    std::fprintf(stderr, "demoplayer: %s\n", line.c_str());
    overlay.setReloadResult(line, false);
    reloadAgainIfAsked();
}

// By value: the error may be the staging's own, which goes first.
void Workbench::failReload(std::string error)
{
    staging.reset();
    // Staged effects gave their textures back, fresh ones too.
    demo.getReadyForReloads().trim();
    lastReloadFailed = true;
    std::fprintf(stderr, "demoplayer: reload failed after %lld ms; the old timeline plays on\n", reloadMilliseconds());
    overlay.setReloadResult(error.empty() ? "reload failed" : error, true);
    // The error stays in sight until a reload works.
    overlayOn = true;
    reloadAgainIfAsked();
}

void Workbench::reloadAgainIfAsked()
{
    if (reloadAsked) {
        reloadAsked = false;
        requestReload();
    }
}

std::uint32_t Workbench::frameTime(std::uint32_t clockTime)
{
    // wrap returns a time only past the out point; the seek then moves the demo and the music
    // there together.
    if (const auto in = span.wrap(clockTime)) {
        seekTo(*in);
        return *in;
    }
    return clockTime;
}

bool Workbench::takePausedFrame()
{
    // Reading the flag clears it, so each request gives exactly one frame.
    const bool due = pausedFrameDue;
    pausedFrameDue = false;
    return due;
}

void Workbench::afterTimeline()
{
    // Frames are counted even while the overlay is hidden, so the rate is ready when it is shown.
    overlay.frameShown(steadyMilliseconds());
    if (overlayOn) {
        const WindowSize window = demo.windowSize();
        overlay.draw({window.width, window.height, demo.time(), demo.production().length, demo.isPaused(), &span,
                      demo.activeEffects(), &demo.production().script, &demo.syncTrackLibrary(),
                      sync ? sync->statusText() : std::string()});
    }
}
