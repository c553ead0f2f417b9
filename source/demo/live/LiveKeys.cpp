#include "demo/live/LiveKeys.h"

#include "demo/live/LoopSpan.h"
#include "demo/live/Workbench.h"
#include "demo/player/PlayingDemo.h"
#include "media/GLWindow.h"
#include "media/MusicPlayer.h"
#include "platform/WindowEvents.h"
#include "script/MusicalTime.h"

namespace {

// Volume steps of the keyboard.
constexpr std::int32_t VolumeStep = 10;

// The workbench's seeks, in milliseconds.
constexpr std::int64_t ShortSeek = 1000;
constexpr std::int64_t LongSeek = 10000;

} // namespace

LiveKeys::Outcome LiveKeys::take(Workbench* bench)
{
    if (window.takeKey(VirtualKey::F1) && !window.toggleFullscreen()) {
        return Outcome::Stop;
    }
    if (window.takeKey(VirtualKey::F5) && demo.isPaused()) {
        demo.setPaused(false);
    }
    if (window.takeKey(VirtualKey::F6)) {
        demo.restart();
    }
    if (window.takeKey(VirtualKey::F8) && !demo.isPaused()) {
        demo.setPaused(true);
        // The overlay's paused mark needs one frame; a plain run draws none.
        if (bench != nullptr && bench->overlayShown()) {
            bench->redrawWhilePaused();
        }
    }
    if (window.takeKey(VirtualKey::F3)) {
        demo.music().changeVolume(false, VolumeStep);
    }
    if (window.takeKey(VirtualKey::F4)) {
        demo.music().changeVolume(true, VolumeStep);
    }
    if (bench != nullptr) {
        takeWorkbenchKeys(*bench);
    }
    // Escape's flag stays set.
    return window.keys[VirtualKey::Escape] ? Outcome::Quit : Outcome::PlayOn;
}

// Every key acts from the time the pass began, so that keys pressed together do not add up.
void LiveKeys::takeWorkbenchKeys(Workbench& bench)
{
    const std::uint32_t now = demo.time();
    const struct {
        int key;
        std::int64_t delta;
    } seeks[] = {
        {VirtualKey::Left, -ShortSeek}, {VirtualKey::Right, ShortSeek},
        {VirtualKey::PageUp, -LongSeek}, {VirtualKey::PageDown, LongSeek},
    };
    for (const auto& seek : seeks) {
        if (window.takeKey(seek.key)) {
            bench.seekTo(seekTarget(now, seek.delta, demo.production().length));
        }
    }
    seekOnBeats(bench, now);
    if (window.takeKey(VirtualKey::Home)) {
        bench.seekTo(0);
    }
    const bool back = window.takeKey(VirtualKey::Comma);
    const bool forward = window.takeKey(VirtualKey::Period);
    if (back != forward) {
        bench.stepFrame(now, forward ? 1 : -1);
    }
    if (window.takeKey(VirtualKey::BracketOpen)) {
        bench.setLoopIn(now);
    }
    if (window.takeKey(VirtualKey::BracketClose)) {
        bench.setLoopOut(now);
    }
    if (window.takeKey(VirtualKey::Backspace)) {
        bench.clearLoop();
    }
    if (window.takeKey(VirtualKey::F2)) {
        bench.toggleOverlay();
        if (demo.isPaused()) {
            bench.redrawWhilePaused();
        }
    }
    // A watched file written while F9 was pressed is seen at the next pass.
    if (window.takeKey(VirtualKey::F9)) {
        bench.requestReload();
    } else {
        bench.reloadIfFilesChanged();
    }
}

// Up and Down step a beat, - and = a bar, onto the beat grid; without a tempo they do nothing.
void LiveKeys::seekOnBeats(Workbench& bench, std::uint32_t now)
{
    const MusicalTime& tempo = demo.production().script.settings.tempo;
    const struct {
        int key;
        int direction;
        int beats;
    } steps[] = {
        {VirtualKey::Up, -1, 1}, {VirtualKey::Down, 1, 1},
        {VirtualKey::Minus, -1, MusicalTime::BeatsPerBar}, {VirtualKey::Equals, 1, MusicalTime::BeatsPerBar},
    };
    for (const auto& step : steps) {
        if (window.takeKey(step.key) && tempo.hasTempo()) {
            bench.seekTo(seekTarget(tempo.stepOnGrid(now, step.direction, step.beats), 0, demo.production().length));
        }
    }
}
