#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "demo/live/LiveKeys.h"
#include "demo/load/LoadStaging.h"
#include "demo/player/FrameTarget.h"
#include "demo/player/PlayerSetup.h"
#include "demo/player/PlayingDemo.h"
#include "demo/player/Production.h"
#include "demo/load/ResourceBudget.h"
#include "demo/player/RunOptions.h"
#include "effects/Effect.h"
#include "effects/Stage.h"
#include "media/DataSource.h"
#include "media/FrameLayout.h"
#include "media/RenderTexture.h"
#include "media/Texture.h"
#include "platform/StopSignals.h"
#include "script/SyncTrack.h"

class FrameObserver;
class GLWindow;
class LoadingScreen;
class MusicPlayer;
class ShaderStandardEffect;
class Workbench;

// The application object: load, play and shut down one production, as its driver's setup
// asks. Its effects see it as their stage; the workbench, the keys and a reload see it as the
// playing demo.
class DemoSystem : public Stage, public PlayingDemo {
public:
    explicit DemoSystem(RunOptions options = {}, PlayerSetup setup = PlayerSetup::liveRun());
    ~DemoSystem() override;
    DemoSystem(const DemoSystem&) = delete;
    DemoSystem& operator=(const DemoSystem&) = delete;

    // The launch dialog init shows unless options.noDialog; the front end provides it.
    void useLaunchDialog(std::function<std::optional<int>(GLWindow& window, std::string* error)> runner);
    bool init();
    bool load();
    // init and load in steps, for a driver that lets the browser draw between them (the page):
    // open, then beginLoad, then loadNext until it is no longer Going.
    bool open();
    bool beginLoad();
    enum class LoadProgress { Going, Done, Failed };
    LoadProgress loadNext();
    // The main loop; 0 when the demo ended or the user quit, 1 when it had to stop.
    int run();
    void shutdown();
    // Set when init ended because the user pressed Quit in the launch dialog.
    bool quitInDialog() const { return quitChosenInDialog; }
    // Set when init ended because the frame asked for is larger than the GL draws.
    bool frameSizeRefused() const { return frame.sizeRefused(); }
    // Where the drawn picture goes in each frame a recording writes.
    const FrameLayout& frameLayout() const { return frame.layout(); }

    // The main loop in its three parts, so that tests can act between passes.
    void startPlaying();
    // One pass: one window event, or the keys when there is none, then one frame. False
    // once the loop is over: the demo's length passed, a quit, or a failed fullscreen switch.
    bool playOnePass();
    // A pass as run makes them, after a stop signal or the end of a production of no length
    // has not ended the loop; false once it is over.
    bool playNextPass();
    int finishPlaying();

    // One frame of the timeline; does nothing while paused.
    bool renderFrame();
    // Offline recording reads each finished frame before it is presented; null: nobody.
    void setFrameObserver(FrameObserver* observer) { frameObserver = observer; }
    // Frames drawn since playing started.
    std::uint32_t framesDrawn() const { return frameCount; }

    // The picture freezes and the music stops (F8), or both go on (F5).
    void pause();
    void resume();
    // With --watch: playing reached the demo's end and holds its last frame, paused.
    bool atEnd() const { return heldAtEnd; }

    // Makes the script's textures and models (not loaded: for tests and benchmarks of the
    // timeline) and its effects, in script order, and plays them from then on.
    void build(ProductionScript declared);

    GLWindow& window() const { return *glWindow; }
    MusicPlayer& music() const override { return *musicPlayer; }
    // The demo maker's tools, once a live run plays; null before and in a recording.
    Workbench* workbench() const { return tools.get(); }
    const LoadingScreen* loadingScreen() const { return loadingBar.get(); }

    // The stage.
    WindowSize windowSize() const override;
    Texture* findTexture(const std::string& name) const override;
    Model* findModel(const std::string& name) const override;
    RenderTextureStock* renderTextureStock() const override { return spareTextures.get(); }
    ScriptScale scriptScale() const override;
    TrackLibrary* syncTracks() const override { return tracks.get(); }

    // The playing demo.
    const RunOptions& runOptions() const override { return options; }
    bool readsArchive() const override { return useArchive; }
    std::uint32_t time() const override { return currentTime; }
    bool isPaused() const override { return paused; }
    void setPaused(bool pause) override;
    void restart() override;
    void seek(std::uint32_t time) override;
    const Production& production() const override { return playing; }
    const std::vector<Effect*>& activeEffects() const override { return active; }
    std::unique_ptr<Effect> makeEffect(const EffectDeclaration& declaration,
                                       const DeclaredResources& resources) override;
    Production releaseProduction() override;
    void playProduction(Production next) override;
    bool usesOfflineClock() const override;
    void replaceTune(std::unique_ptr<MusicPlayer> tune, DataFile bytes) override;
    RenderTextureStock& getReadyForReloads() override;
    TrackLibrary& syncTrackLibrary() override { return *tracks; }
    LoadRequest loadRequest() const override;

private:
    void applyStartChoices();
    void releaseGLObjects();
    void openLog();
    void writeLog(const std::string& line);
    bool loadLoadingPicture();
    enum class LogPhase { Textures, Models, Effects, Music };
    void logPhaseBefore(std::optional<LoadStaging::PieceKind> next);
    bool loadOrWaitForFix();
    bool demoEnded();
    void waitWhilePaused();

    RunOptions options;
    const PlayerSetup setup;
    std::unique_ptr<GLWindow> glWindow;
    std::unique_ptr<MusicPlayer> musicPlayer;
    // The window, or the render target a frame of another size than the script's is drawn into.
    FrameTarget frame;
    LiveKeys keys;
    std::FILE* logFile = nullptr;
    bool useArchive = false;
    bool quitChosenInDialog = false;
    // The loading picture (not one of the script's textures) and the screen that shows it.
    std::unique_ptr<Texture> loadingImage;
    std::unique_ptr<LoadingScreen> loadingBar;
    std::optional<std::pair<int, int>> loadingPictureSize;
    // The first load while it goes, and where its loading bar and log are.
    std::unique_ptr<LoadStaging> firstLoad;
    std::size_t barTotal = 0;
    std::size_t barDone = 0;
    LogPhase logPhase = LogPhase::Textures;
    // The tune plays from this buffer, so it lives as long as the tune.
    DataFile musicData;

    // Before the production: its effects read the tracks to the end.
    std::unique_ptr<TrackLibrary> tracks = std::make_unique<TrackLibrary>();
    Production playing;
    std::uint32_t currentTime = 0;
    std::uint32_t frameCount = 0;
    bool paused = false;
    bool heldAtEnd = false;
    // With --watch, why the production did not load at start, and the files its script names.
    std::string startError;
    std::vector<std::string> startFiles;
    // Reused by every frame so that the timeline allocates nothing while playing.
    std::vector<Effect*> active;
    FrameObserver* frameObserver = nullptr;
    // Seeking, the loop, the overlay and reloading, in a live run.
    std::unique_ptr<Workbench> tools;
    // Once ready for reloads: the render textures of effects a reload replaces wait here for
    // the next reload's new effects.
    std::unique_ptr<RenderTextureStock> spareTextures;

    bool quit = false;
    bool stopped = false;
    // From construction on, SIGINT and SIGTERM only ask the load or the demo to end.
    platform::StopSignals stopSignals;
};
