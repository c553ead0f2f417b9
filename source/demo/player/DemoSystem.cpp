#include "demo/player/DemoSystem.h"
#include "demo/player/ExitCodes.h"


#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "demo/player/EffectFactory.h"
#include "demo/player/FrameObserver.h"
#include "demo/load/LoadStep.h"
#include "demo/load/LoadingScreen.h"
#include "demo/load/ProductionReading.h"
#include "demo/load/LoadJob.h"
#include "demo/load/LoadStaging.h"
#include "demo/load/ShaderFiles.h"
#include "demo/player/Timeline.h"
#include "demo/load/TrackFiles.h"
#include "demo/live/Workbench.h"
#include "effects/ShaderStandardEffect.h"
#include "libs/rararchive/DebugLog.h"
#include "media/GLWindow.h"
#include "media/MusicPlayer.h"
#include "render/Renderer.h"
#include "render/TextureObject.h"
#include "platform/FreedMemory.h"
#include "platform/GLSurface.h"
#include "platform/MessageBox.h"
#include "platform/StopSignals.h"
#include "platform/WindowEvents.h"
#include "script/EffectTypes.h"
#include "script/ScriptError.h"

namespace {

constexpr const char* LogFileName = "log.txt";
constexpr const char* ErrorCaption = "ERROR";


// The drop that silences the tune whatever its level.
constexpr std::int32_t Silence = 256;

void showError(const std::string& caption, const std::string& text)
{
    platform::showMessage(caption, text, platform::MessageIcon::Exclamation);
}

// Appended rather than concatenated: GCC 12 at -O3 misreads a literal + string + literal.
std::string quoted(const std::string& file)
{
    std::string text;
    text.reserve(file.size() + 2);
    text += '"';
    text += file;
    text += '"';
    return text;
}

// The step's failure names what was loading.
template <typename Step>
bool loadStep(const std::string& what, Step&& step)
{
    return runLoadStep(what, std::forward<Step>(step), [](const std::string& text) { showError(ErrorCaption, text); });
}

// SIGINT or SIGTERM while loading ends the load after the file at hand.
bool stopWhileLoading(const platform::StopSignals& stop)
{
    if (stop.requested()) {
        std::fputs("demoplayer: stopped while loading\n", stderr);
    }
    return stop.requested();
}

// A length of zero or below plays no frames, live as in a recording.
bool playsFrames(const Production& production)
{
    return production.length > 0;
}

// With nothing to load the bar is simply full.
float progressOf(std::size_t done, std::size_t total)
{
    return total == 0 ? 1.0f : static_cast<float>(done) / static_cast<float>(total);
}

// Two texture units drawn at once are what the multitexture effects need: a GL without them
// fails at start, with the message, rather than in an effect. Every GL the renderer takes has
// them; the check stays for the message.
bool findMultitexture()
{
    if (render::current().textureUnitsAvailable() < render::TextureUnits) {
        showError(ErrorCaption, "GL_ARB_multitexture extension was not found");
        return false;
    }
    return true;
}

} // namespace

DemoSystem::DemoSystem(RunOptions options, PlayerSetup setup)
    : options(std::move(options)), setup(setup), glWindow(std::make_unique<GLWindow>()),
      musicPlayer(std::make_unique<MusicPlayer>()),
      // A window the user sees, of the size asked for, shows the frames' render target.
      frame(*glWindow, this->options, !setup.hiddenWindow && this->options.frameSize.has_value()),
      keys(*glWindow, *this)
{
    // With --watch the effects the load makes already take their textures from the stock.
    if (setup.workbench && this->options.watch) {
        getReadyForReloads();
    }
}

DemoSystem::~DemoSystem()
{
    releaseGLObjects();
    // The player may still read its tune while it closes.
    musicPlayer.reset();
    if (logFile != nullptr) {
        std::fclose(logFile);
    }
}

void DemoSystem::writeLog(const std::string& line)
{
    if (glWindow->log && logFile != nullptr) {
        std::fputs(line.c_str(), logFile);
    }
}

// The launch dialog's defaults (32 bits, fullscreen, sound, no log, 1024 x 768) as the command
// line changes them.
void DemoSystem::applyStartChoices()
{
    GLWindow& window = *glWindow;
    window.bits = options.bits.value_or(32);
    window.fullscreen = !options.windowed;
    window.sound = !options.noSound;
    window.width = ScriptPixelsWide;
    window.height = ScriptPixelsHigh;
    window.log = options.log;
    window.hidden = setup.hiddenWindow;
    frame.layOut();
}

void DemoSystem::useLaunchDialog(std::function<std::optional<int>(GLWindow& window, std::string* error)> runner)
{
    glWindow->runLaunchDialog = std::move(runner);
}

bool DemoSystem::init()
{
    if (!open()) {
        return false;
    }
    return setup.workbench && options.watch ? loadOrWaitForFix() : load();
}

bool DemoSystem::open()
{
    applyStartChoices();
    if (!options.noDialog && !glWindow->showLaunchDialog()) {
        quitChosenInDialog = glWindow->dialogShown;
        return false;
    }
    frame.sizeWindow();
    if (!glWindow->create() || !frame.open()) {
        return false;
    }
    if (setup.offlineClock) {
        musicPlayer->useOfflineClock();
    }
    paused = false;
    return findMultitexture();
}

// With --watch a production that does not load leaves the window open, the error on the
// overlay instead of a box, and waits for a save that makes it load; the files its script
// names are watched for that.
bool DemoSystem::loadOrWaitForFix()
{
    platform::QuietMessages quiet;
    if (load()) {
        return true;
    }
    if (stopSignals.requested()) {
        return false;
    }
    startError = quiet.first();
    return true;
}

void DemoSystem::openLog()
{
    // The archive reader's debug log goes beside log.txt, and only where the user asked for logs.
    rararchive::DebugLog::startIn(".");
    logFile = std::fopen(LogFileName, "w");
    if (logFile == nullptr) {
        std::fprintf(stderr, "demoplayer: cannot write %s: %s; playing without the log\n", LogFileName,
                     std::strerror(errno));
    }
}

// Counted in the budget first: it is held for the whole run.
bool DemoSystem::loadLoadingPicture()
{
    DataSource source(useArchive, {LoadingPictureFile}, options.watch);
    const std::optional<DecodedPicture> picture = readPicture(LoadingPictureFile, source, largestTextureSide(), showLoadError);
    if (!picture) {
        return false;
    }
    if (const std::string problem = ResourceBudget(resourceLimits(options)).takePicture(LoadingPictureFile, picture->width, picture->height);
        !problem.empty()) {
        showError(ErrorCaption, problem);
        return false;
    }
    loadingImage = std::make_unique<Texture>("loading", LoadingPictureFile);
    loadingImage->upload(*picture);
    loadingPictureSize = PictureSize{picture->width, picture->height};
    return true;
}

void DemoSystem::build(ProductionScript declared)
{
    DeclaredObjects objects = declareResources(declared);
    std::vector<Texture*> textures;
    for (const std::unique_ptr<Texture>& texture : objects.textures) {
        textures.push_back(texture.get());
    }
    std::vector<Model*> models;
    for (const std::unique_ptr<Model>& model : objects.models) {
        models.push_back(model.get());
    }
    const DeclaredResources resources{textures, models};
    for (const EffectDeclaration& effect : declared.effects) {
        objects.effects.push_back(makeEffect(effect, resources));
    }
    playing = assembleProduction(std::move(declared), std::move(objects), windowSize());
}

std::unique_ptr<Effect> DemoSystem::makeEffect(const EffectDeclaration& declaration, const DeclaredResources& resources)
{
    return buildEffect(declaration, *this, resources);
}

WindowSize DemoSystem::windowSize() const
{
    return frame.size();
}

ScriptScale DemoSystem::scriptScale() const
{
    return frame.scriptScale();
}

Texture* DemoSystem::findTexture(const std::string& name) const
{
    return playing.textures.find(name);
}

Model* DemoSystem::findModel(const std::string& name) const
{
    return playing.models.find(name);
}

bool DemoSystem::load()
{
    if (!beginLoad()) {
        return false;
    }
    LoadProgress progress = LoadProgress::Going;
    while (progress == LoadProgress::Going) {
        progress = loadNext();
    }
    return progress == LoadProgress::Done;
}

bool DemoSystem::beginLoad()
{
    if (glWindow->log) {
        openLog();
    }
    writeLog("Starting log file\n\n");
    writeLog("Preloading...\n");

    writeLog("Checking data source.\n");
    useArchive = archiveAvailable();

    writeLog("Loading \"loading\" screen.\n");
    if (!loadStep(quoted(LoadingPictureFile), [&] { return loadLoadingPicture(); })) {
        return false;
    }
    loadingBar = std::make_unique<LoadingScreen>(*glWindow, loadingImage.get());
    loadingBar->draw(0.0f);

    writeLog("Parsing demo script.\n");
    // The first load is a reload from nothing, run to its end behind the loading screen.
    LoadRequest request = loadRequest();
    request.fromNothing = true;
    PreparedLoad prepared;
    const bool planned = loadStep(quoted(ScriptFileName), [&] { return planLoad(request, prepared); });
    // With --watch, what to watch for a fix when it does not load.
    startFiles = productionFiles(prepared.script);
    if (!planned) {
        return false;
    }
    firstLoad = std::make_unique<LoadStaging>(*this, request, std::move(prepared), false);
    using Kind = LoadStaging::PieceKind;
    // The tune is the last piece, so the bar is full once it is open.
    barTotal = firstLoad->count(Kind::Texture) + firstLoad->count(Kind::Model) + firstLoad->count(Kind::Shader) + 1;
    barDone = 0;
    logPhase = LogPhase::Textures;
    writeLog("Beginning texture loading...\n");
    return true;
}

// The log's headings between the pieces of one kind and those of the next.
void DemoSystem::logPhaseBefore(std::optional<LoadStaging::PieceKind> next)
{
    using Kind = LoadStaging::PieceKind;
    if (logPhase == LogPhase::Textures && next != Kind::Texture) {
        writeLog("Ended texture loading...\n");
        writeLog("Beginning model loading...\n");
        logPhase = LogPhase::Models;
    }
    if (logPhase == LogPhase::Models && next != Kind::Model) {
        writeLog("Ended model loading...\n");
        logPhase = LogPhase::Effects;
    }
    if (logPhase == LogPhase::Effects && (next == Kind::Tune || !next)) {
        writeLog("Beginning music loading...\n");
        logPhase = LogPhase::Music;
    }
}

// One piece: textures, models, effects (the shaders' counting for the bar), the tracks and the
// tune, in that order; a stop signal is looked for before each texture, model and shader. After
// the last, the production plays.
DemoSystem::LoadProgress DemoSystem::loadNext()
{
    using Kind = LoadStaging::PieceKind;
    if (!firstLoad->complete()) {
        const LoadStaging::Piece& piece = firstLoad->nextPiece();
        const Kind kind = piece.kind;
        logPhaseBefore(kind);
        if (kind == Kind::Texture || kind == Kind::Model) {
            writeLog((kind == Kind::Texture ? "     texture :" : "     model :") + piece.file + "\n");
        }
        const bool counted = kind == Kind::Texture || kind == Kind::Model || kind == Kind::Shader;
        const std::string what = kind == Kind::Tracks ? std::string("the sync tracks") : quoted(piece.file);
        if ((counted && stopWhileLoading(stopSignals)) || !loadStep(what, [&] { return firstLoad->step(); })) {
            firstLoad.reset();
            return LoadProgress::Failed;
        }
        if (counted) {
            loadingBar->draw(progressOf(++barDone, barTotal));
        }
        return LoadProgress::Going;
    }
    logPhaseBefore(std::nullopt);
    loadingBar->draw(progressOf(barDone + 1, barTotal));
    writeLog("Ended music loading...\n");
    applyTrackKeys(firstLoad->preparation().trackKeys, *tracks);
    AssembledLoad loaded = firstLoad->assemble();
    firstLoad.reset();
    playing = std::move(loaded.production);
    musicPlayer = std::move(loaded.tune);
    musicData = std::move(loaded.tuneBytes);
    if (spareTextures) {
        // Behind the loading screen, so that the first reload finds them too.
        spareTextures->prepareForReloads();
    }
    writeLog("Preloading completed...\n");
    return LoadProgress::Done;
}

void DemoSystem::pause()
{
    paused = true;
    if (glWindow->sound) {
        musicPlayer->pause();
    }
}

void DemoSystem::resume()
{
    paused = false;
    heldAtEnd = false;
    if (glWindow->sound) {
        musicPlayer->resume();
    }
}

void DemoSystem::setPaused(bool pause)
{
    if (pause == paused) {
        return;
    }
    if (pause) {
        this->pause();
    } else {
        resume();
    }
}

void DemoSystem::restart()
{
    paused = false;
    heldAtEnd = false;
    if (glWindow->sound) {
        musicPlayer->play();
        // A move in time like a seek: effects with state pick it up from the new time.
        announceJump(playing.effects, musicPlayer->getTime());
    }
}

int DemoSystem::run()
{
    startPlaying();
    while (playNextPass()) {
        waitWhilePaused();
    }
    return finishPlaying();
}

// SIGINT and SIGTERM end the demo as Escape does, after the frame being drawn.
bool DemoSystem::playNextPass()
{
    return !stopSignals.requested() && (playsFrames(playing) || options.watch) && playOnePass();
}

// Paused, a pass draws nothing: without the wait the loop would spin a core. It still looks at
// the watched files and the stop signals ten times a second; a reload in progress goes on at
// full speed.
void DemoSystem::waitWhilePaused()
{
    constexpr int LookAgainAfter = 100;
    if (paused && !(tools && tools->reloading())) {
        platform::waitForEvent(LookAgainAfter);
    }
}

void DemoSystem::startPlaying()
{
    frameCount = 0;
    quit = false;
    stopped = false;
    writeLog("Playing music...\n");
    musicPlayer->play();
    writeLog("Setting music time...\n");
    musicPlayer->setTime(playing.start);
    if (!glWindow->sound) {
        musicPlayer->changeVolume(false, Silence);
    }
    if (setup.workbench) {
        tools = std::make_unique<Workbench>(*this);
        tools->start();
        if (!startError.empty()) {
            tools->waitForFix(startError, startFiles);
        }
    }
    writeLog("Playing demo main loop...\n");
}

bool DemoSystem::playOnePass()
{
    platform::WindowEvent event;
    const bool hadEvent = platform::pollEvent(&event);
    if (hadEvent && event.kind == platform::EventKind::Quit) {
        quit = true;
    } else if (hadEvent) {
        glWindow->windowProc(event);
    }
    // A press acts in the pass that takes it, so that presses quicker than frames each count, in order.
    const bool keysDue = !hadEvent || event.kind == platform::EventKind::KeyDown;
    if (keysDue) {
        const LiveKeys::Outcome asked = keys.take(tools.get());
        if (asked == LiveKeys::Outcome::Stop) {
            stopped = true;
            return false;
        }
        if (asked == LiveKeys::Outcome::Quit) {
            quit = true;
        }
    }
    renderFrame();
    return !quit && !demoEnded();
}

// With --watch the session never ends by itself: past the end the last frame stays, paused,
// until a seek or a restart moves on.
bool DemoSystem::demoEnded()
{
    const bool past = !playsFrames(playing) || currentTime > static_cast<std::uint32_t>(playing.length);
    if (!past || !options.watch) {
        return past;
    }
    // A production of no length has no last frame to hold; a reload may give it one.
    if (!playsFrames(playing)) {
        return false;
    }
    if (!paused) {
        pause();
        heldAtEnd = true;
    }
    return false;
}

bool DemoSystem::renderFrame()
{
    if (tools) {
        tools->syncWithEditor();
        tools->advanceReload();
    }
    if (paused && !(tools && tools->takePausedFrame())) {
        return true;
    }
    currentTime = musicPlayer->getTime();
    if (tools) {
        currentTime = tools->frameTime(currentTime);
    }
    selectActive(currentTime, playing.effects, active);
    drawEffects(active, currentTime);
    if (tools) {
        tools->afterTimeline();
    }
    if (frameObserver != nullptr) {
        frameObserver->frameDrawn();
    }
    glWindow->swapBuffers();
    ++frameCount;
    return true;
}

int DemoSystem::finishPlaying()
{
    // A loop that had to stop leaves the log as it was.
    if (stopped) {
        return ExitFailed;
    }
    writeLog("Demo finished.");
    if (logFile != nullptr) {
        std::fclose(logFile);
        logFile = nullptr;
    }
    return ExitPlayed;
}

void DemoSystem::seek(std::uint32_t time)
{
    if (heldAtEnd && playsFrames(playing) && time <= static_cast<std::uint32_t>(playing.length)) {
        heldAtEnd = false;
        resume();
    }
    musicPlayer->seek(time);
    currentTime = time;
    announceJump(playing.effects, time);
}

Production DemoSystem::releaseProduction()
{
    // The active list points at the production's effects until the next frame fills it again.
    active.clear();
    return std::exchange(playing, Production{});
}

void DemoSystem::playProduction(Production next)
{
    playing = std::move(next);
    announceJump(playing.effects, currentTime);
}

bool DemoSystem::usesOfflineClock() const
{
    return musicPlayer->usesOfflineClock();
}

void DemoSystem::replaceTune(std::unique_ptr<MusicPlayer> tune, DataFile bytes)
{
    const std::int32_t volume = musicPlayer->getVolume();
    tune->play();
    tune->changeVolume(false, 255 - volume);
    tune->seek(currentTime);
    if (paused) {
        tune->pause();
    }
    std::swap(musicPlayer, tune);
    std::swap(musicData, bytes);
    // The old tune goes before the bytes it plays from.
    tune.reset();
}

LoadRequest DemoSystem::loadRequest() const
{
    LoadRequest request;
    request.useArchive = useArchive;
    request.textures = namesOf(playing.textures);
    request.models = namesOf(playing.models);
    for (const auto& [name, texture] : playing.textures) {
        if (const render::TextureObject* picture = texture->textureObject()) {
            request.pictureSizes.emplace(texture->file, PictureSize{picture->width(), picture->height()});
        }
    }
    request.loadingPicture = loadingPictureSize;
    request.musicFile = playing.musicFile;
    request.largestTextureSide = largestTextureSide();
    request.looseFirst = options.watch;
    request.limits = resourceLimits(options);
    return request;
}

RenderTextureStock& DemoSystem::getReadyForReloads()
{
    // A plain run keeps the allocator's defaults until it reloads.
    platform::keepFreedMemory();
    if (!spareTextures) {
        spareTextures = std::make_unique<RenderTextureStock>();
    }
    return *spareTextures;
}

// The objects go while their GL context still exists: the workbench's overlay texture, the
// production's textures, effects and models, the spare render textures the effects gave back,
// and the loading picture. The libraries end up empty.
void DemoSystem::releaseGLObjects()
{
    tools.reset();
    firstLoad.reset();
    playing = Production{};
    spareTextures.reset();
    loadingBar.reset();
    loadingImage.reset();
    frame.close();
}

void DemoSystem::shutdown()
{
    releaseGLObjects();
    if (glWindow->active) {
        glWindow->destroy();
    }
    if (glWindow->sound && musicPlayer) {
        musicPlayer->close();
        musicPlayer.reset();
    }
}
