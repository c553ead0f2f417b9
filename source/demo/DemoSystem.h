#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "demo/EffectFactory.h"
#include "demo/Production.h"
#include "demo/RunOptions.h"
#include "effects/Effect.h"
#include "effects/Stage.h"
#include "media/DataSource.h"
#include "media/Model.h"
#include "media/RenderTexture.h"
#include "media/Texture.h"
#include "platform/StopSignals.h"

class MusicPlayer;
class ScriptParser;
struct ProductionScript;
class GLWindow;
class LoadingScreen;
class FrameObserver;
class Workbench;

// The application object: load, play and shut down one production. Its effects see it as
// their stage.
class DemoSystem : public Stage, public Production {
public:
    explicit DemoSystem(RunOptions options = {});
    ~DemoSystem() override;
    DemoSystem(const DemoSystem&) = delete;
    DemoSystem& operator=(const DemoSystem&) = delete;

    // The launch dialog init shows unless options.noDialog; the front end provides it.
    void useLaunchDialog(std::function<std::optional<int>(GLWindow& window, std::string* error)> runner);
    bool init();
    bool load();
    // The main loop; 0 when the demo ended or the user quit, 1 when it had to stop.
    int run();
    void shutdown();

    // The main loop in its three parts, so that tests can act between passes.
    void startPlaying();
    // One pass: one window event, or the keys when there is none, then one frame. False
    // once the loop is over: the demo's length passed, a quit, or a failed fullscreen switch.
    bool playOnePass();
    int finishPlaying();

    // One frame of the timeline; does nothing while paused.
    bool renderFrame();

    // Takes the script's settings and makes its textures and models (not loaded yet) and its
    // effects, in script order.
    void build(ProductionScript declared);
    // One effect of the production, playing on this stage; a reload makes its new effects here
    // too, through the same checks.
    std::unique_ptr<Effect> makeEffect(const EffectDeclaration& declaration, const DeclaredResources& resources);

    WindowSize windowSize() const override;
    Texture* findTexture(const std::string& name) const override;
    Model* findModel(const std::string& name) const override;
    RenderTextureStock* renderTextureStock() const override { return spareTextures.get(); }

    std::unique_ptr<MusicPlayer> music;
    std::uint32_t currentTime = 0;
    std::uint32_t frameCount = 0;
    bool paused = false;
    std::unique_ptr<ScriptParser> parser;
    std::FILE* logFile = nullptr;
    std::unique_ptr<GLWindow> window;
    PFNGLACTIVETEXTUREARBPROC glActiveTextureARB = nullptr;
    PFNGLMULTITEXCOORD2FARBPROC glMultiTexCoord2fARB = nullptr;
    PFNGLCLIENTACTIVETEXTUREARBPROC glClientActiveTextureARB = nullptr;

    RunOptions options;
    bool useArchive = false;
    // Set when init ended because the user pressed Quit in the launch dialog.
    bool quitInDialog = false;
    // The loading picture (not one of the script's textures) and the screen that shows it.
    std::unique_ptr<Texture> loadingImage;
    std::unique_ptr<LoadingScreen> loadingScreen;
    // The tune plays from this buffer, so it lives as long as the player.
    DataFile musicData;
    // Reused by every frame so that the timeline allocates nothing while playing.
    std::vector<Effect*> activeEffects;
    // Offline capture reads each finished frame before it is presented.
    FrameObserver* frameObserver = nullptr;
    // Seeking, the loop, the overlay and reloading, in a live run.
    std::unique_ptr<Workbench> workbench;
    // From the first reload on, or from the start with --watch: the render textures of effects
    // a reload replaces wait here for the next reload's new effects.
    std::unique_ptr<RenderTextureStock> spareTextures;

private:
    // Reloading reads and loads through the same steps as a start.
    friend class Workbench;

    void applyStartChoices();
    void releaseGLObjects();
    bool capturing() const { return !options.captureTarget.empty(); }
    bool findMultitexture();
    void openLog();
    void writeLog(const std::string& line);
    bool loadTexture(Texture& texture, DataSource& source);
    std::vector<std::string> plannedDataFiles() const;
    bool readScript();
    void loadMusic(DataSource& source);
    bool handleKeys();

    bool quit = false;
    bool stopped = false;
    // From construction on, SIGINT and SIGTERM only ask the load or the demo to end.
    platform::StopSignals stopSignals;
};

// Streams are told by the name's last three characters (mp3, ogg), exactly as written.
bool isStreamName(const std::string& file);
