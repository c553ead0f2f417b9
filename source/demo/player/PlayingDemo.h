#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "demo/load/LoadJob.h"
#include "demo/player/EffectFactory.h"
#include "demo/player/Production.h"
#include "effects/Stage.h"
#include "media/DataSource.h"

class Effect;
class MusicPlayer;
class RenderTextureStock;
class TrackLibrary;
struct EffectDeclaration;
struct RunOptions;

// What the workbench, the live keys and a reload may see and do of the demo that plays: its
// time and pause, a seek or a restart, the production and tune swapped for new ones, and new
// effects made on its stage.
// The demo's time is its own; everything else moves it through seek.
class PlayingDemo {
public:
    virtual ~PlayingDemo() = default;

    virtual const RunOptions& runOptions() const = 0;
    virtual WindowSize windowSize() const = 0;
    virtual bool readsArchive() const = 0;

    // Demo time of the frame drawn last, or where the last seek put it.
    virtual std::uint32_t time() const = 0;
    virtual bool isPaused() const = 0;
    // Pauses or plays on, music and all, as the pause and resume keys do.
    virtual void setPaused(bool paused) = 0;
    // Moves demo time and the music together; every effect is told of the jump.
    virtual void seek(std::uint32_t time) = 0;
    // Plays the music from its start again, unpaused; the picture follows it (F6).
    virtual void restart() = 0;
    // The tune that plays now; a reload may replace it.
    virtual MusicPlayer& music() const = 0;

    virtual const Production& production() const = 0;
    // The effects of the frame drawn last, in drawing order.
    virtual const std::vector<Effect*>& activeEffects() const = 0;
    // One effect of the production, playing on the demo's stage, through the same checks as a load.
    virtual std::unique_ptr<Effect> makeEffect(const EffectDeclaration& declaration,
                                               const DeclaredResources& resources) = 0;
    // Hands the playing production over; nothing plays until playProduction.
    virtual Production releaseProduction() = 0;
    // Plays `next` from the current time on; its effects are told of the jump there.
    virtual void playProduction(Production next) = 0;

    virtual bool usesOfflineClock() const = 0;
    // The tune continues where the old one was, at its volume, paused if the demo is; the old
    // tune goes before the bytes it played from.
    virtual void replaceTune(std::unique_ptr<MusicPlayer> tune, DataFile bytes) = 0;

    // Keeps freed memory for the process's next allocations and makes the stock of spare
    // render textures, once; reloads need both.
    virtual RenderTextureStock& getReadyForReloads() = 0;

    // What a reload starts from: the playing production's names, files and picture sizes, and
    // the run's data source, GL and budget; the file stamps and the editor's tracks are the
    // workbench's to add.
    virtual LoadRequest loadRequest() const = 0;

    // The sync tracks the effects read; they outlive every production the run plays.
    virtual TrackLibrary& syncTrackLibrary() = 0;
};
