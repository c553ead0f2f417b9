#include "demo/DemoSystem.h"


#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "demo/EffectFactory.h"
#include "demo/FrameObserver.h"
#include "demo/LoadStep.h"
#include "demo/LoadingScreen.h"
#include "demo/LoopSpan.h"
#include "demo/ProductionReading.h"
#include "demo/ReloadJob.h"
#include "demo/ShaderFiles.h"
#include "demo/Timeline.h"
#include "demo/TrackFiles.h"
#include "demo/Workbench.h"
#include "effects/ShaderStandardEffect.h"
#include "libs/rararchive/DebugLog.h"
#include "media/GLWindow.h"
#include "media/MusicPlayer.h"
#include "media/RenderTarget.h"
#include "render/Renderer.h"
#include "platform/FreedMemory.h"
#include "platform/GLSurface.h"
#include "platform/MessageBox.h"
#include "platform/StopSignals.h"
#include "platform/WindowEvents.h"
#include "script/EffectTypes.h"
#include "script/ScriptError.h"
#include "script/ScriptParser.h"

namespace {

constexpr const char* LogFileName = "log.txt";
constexpr const char* ErrorCaption = "ERROR";

constexpr int ExitPlayed = 0;
constexpr int ExitStopped = 1;

// Volume steps of the keyboard, and the drop that silences the tune whatever its level.
constexpr std::int32_t VolumeStep = 10;
constexpr std::int32_t Silence = 256;

// The workbench's seeks, in milliseconds.
constexpr std::int64_t ShortSeek = 1000;
constexpr std::int64_t LongSeek = 10000;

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

// The step's failure names the file being loaded.
template <typename Step>
bool loadStep(const std::string& file, Step&& step)
{
    return runLoadStep(quoted(file), std::forward<Step>(step), [](const std::string& text) { showError(ErrorCaption, text); });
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

// Names the values the user gave, and what they come to.
std::string oversizeText(const RunOptions& options, const FrameLayout& layout, int largest)
{
    std::string given = options.frameSize ? "--size " + std::to_string(options.frameSize->first) + "x" +
                                                std::to_string(options.frameSize->second)
                                          : std::string();
    if (options.supersample != 1) {
        given += (given.empty() ? "" : " with ") + std::string("--supersample ") + std::to_string(options.supersample);
    }
    const std::string limit = largest > 0 ? "more than the largest frame of this GL, " + std::to_string(largest) +
                                                " x " + std::to_string(largest)
                                          : "and this GL draws into no frame of its own";
    return given + " draws " + std::to_string(layout.renderWidth()) + " x " + std::to_string(layout.renderHeight()) +
           " pixels, " + limit;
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

// The script caps capture sizes for any GL; this window's GL may take less. Without a GL to
// ask (largestSide 0) the script's cap stands.
void checkCaptureSides(const EffectDeclaration& effect, int largestSide)
{
    for (const KeySpec& spec : effect.type->keys) {
        if (spec.key != "textureSizeX" && spec.key != "textureSizeY") {
            continue;
        }
        const std::int32_t side = effect.values.integer(spec.key);
        if (largestSide > 0 && side > largestSide) {
            const std::string key(spec.key);
            throw ScriptError(effect.closingBraceLine,
                              key + " must be 1 to " + std::to_string(largestSide) + ", the largest texture this GL takes",
                              key + " = " + std::to_string(side) + " on line " +
                                  std::to_string(effect.values.keyLine(spec.key)));
        }
    }
}

} // namespace

DemoSystem::DemoSystem(RunOptions options)
    : options(std::move(options)), budget(resourceLimits(this->options)), glWindow(std::make_unique<GLWindow>()), musicPlayer(std::make_unique<MusicPlayer>())
{
    // With --watch the effects the load makes already take their textures from the stock.
    if (this->options.watch && !recording()) {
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
    window.hidden = recording();
    window.resizable = inSizedWindow();
    const auto [width, height] = options.frameSize.value_or(std::make_pair(ScriptPixelsWide, ScriptPixelsHigh));
    layout = layoutFrame(width, height, options.stretch, options.supersample);
}

void DemoSystem::useLaunchDialog(std::function<std::optional<int>(GLWindow& window, std::string* error)> runner)
{
    glWindow->runLaunchDialog = std::move(runner);
}

bool DemoSystem::init()
{
    applyStartChoices();
    if (!options.noDialog && !glWindow->showLaunchDialog()) {
        quitChosenInDialog = glWindow->dialogShown;
        return false;
    }
    if (inSizedWindow()) {
        // After the launch dialog, which sets 1024 x 768.
        glWindow->width = layout.frameWidth;
        glWindow->height = layout.frameHeight;
    }
    if (!glWindow->create() || !openCanvas()) {
        return false;
    }
    if (recording()) {
        musicPlayer->useOfflineClock();
    }
    parser = std::make_unique<ScriptParser>(effectTypes());
    paused = false;
    if (!findMultitexture()) {
        return false;
    }
    return options.watch && !recording() ? loadOrWaitForFix() : load();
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
    startFiles = productionFiles(playing.musicFile, namesOf(playing.textures), namesOf(playing.models),
                                 shaderFiles(playing.script), trackFiles(playing.script));
    // Nothing half loaded plays: the first reload that works loads everything anew.
    releaseProduction();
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

bool DemoSystem::loadTexture(Texture& texture, DataSource& source)
{
    if (texture.glName() != 0) {
        return true; // it shares the picture of a texture of the same file
    }
    const std::optional<DecodedPicture> picture = readPicture(texture, source, largestTextureSide());
    if (!picture) {
        return false;
    }
    if (const std::string problem = budget.takePicture(texture.file, picture->width, picture->height); !problem.empty()) {
        showError(ErrorCaption, problem);
        return false;
    }
    texture.upload(*picture);
    return true;
}

bool DemoSystem::readScript()
{
    std::optional<ProductionScript> script = readProductionScript(*parser);
    if (!script) {
        return false;
    }
    const std::vector<std::string> tooMuch = budget.checkScript(*script);
    for (const std::string& problem : tooMuch) {
        showError(ErrorCaption, problem);
    }
    if (!tooMuch.empty()) {
        return false;
    }
    try {
        build(std::move(*script));
    } catch (const ScriptError& error) {
        return reportScriptError(error.what());
    }
    return true;
}

// With --watch a shader that does not build leaves its effect blank until a saved fix.
bool DemoSystem::loadShader(ShaderStandardEffect& shader, DataSource& source)
{
    const std::string error = loadShaderFile(shader, source);
    if (error.empty()) {
        return true;
    }
    std::fprintf(stderr, "demoplayer: %s\n", error.c_str());
    if (options.watch && !recording()) {
        return true;
    }
    showError("Shader error", error);
    return false;
}

bool DemoSystem::loadTrackFiles(DataSource& source)
{
    std::string error;
    const ReadDataFile read = [&](const std::string& path, std::string* reason) { return source.read(path, reason); };
    if (!runLoadStep("the sync tracks", [&] { return loadTracks(playing.script, read, *tracks, &error); },
                     [&](const std::string& text) { error = text; })) {
        showError(ErrorCaption, error);
        return false;
    }
    return true;
}

void DemoSystem::loadMusic(DataSource& source)
{
    const std::string& musicFile = playing.musicFile;
    if (musicFile.empty()) {
        // A production without music is valid: it plays on the silent clock.
        musicPlayer->open(nullptr, false, 0);
        return;
    }
    std::string reason;
    std::optional<DataFile> data = source.read(musicFile, &reason);
    if (data) {
        musicData = std::move(*data);
    }
    // Opened even without data: the player then keeps a silent clock for the demo.
    if (!musicPlayer->open(musicData.data(), isStreamName(musicFile), musicData.size)) {
        if (data) {
            reason = musicPlayer->openError();
        }
        std::fprintf(stderr, "demoplayer: cannot play \"%s\": %s\n", musicFile.c_str(), reason.c_str());
        showError("VesperSystem", "Error while trying to load the tune \nor setting up the sound.\n" + quoted(musicFile));
    }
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
    checkCaptureSides(declaration, largestTextureSide());
    return buildEffect(declaration, *this, resources);
}

WindowSize DemoSystem::windowSize() const
{
    if (canvas) {
        return {canvas->width(), canvas->height()};
    }
    return {glWindow->width, glWindow->height};
}

ScriptScale DemoSystem::scriptScale() const
{
    if (!canvas) {
        return {};
    }
    return {static_cast<double>(canvas->width()) / ScriptPixelsWide,
            static_cast<double>(canvas->height()) / ScriptPixelsHigh};
}

// A recording of another size than the script's or supersampled, and a live run in a window of
// the size asked for, draw into a frame buffer of the render size; everything from the loading
// screen on draws there, the script's pixels scaled to it and the picture kept in its shape.
bool DemoSystem::openCanvas()
{
    if (layout.isPlain() && !inSizedWindow()) {
        return true;
    }
    const int largest = largestFrameSide();
    if (layout.renderWidth() > largest || layout.renderHeight() > largest) {
        sizeRefused = true;
        std::fprintf(stderr, "demoplayer: %s\nTry 'demoplayer --help'.\n", oversizeText(options, layout, largest).c_str());
        return false;
    }
    std::string error;
    canvas = RenderTarget::create(layout.renderWidth(), layout.renderHeight(), glWindow->bits, &error);
    if (!canvas) {
        std::fprintf(stderr, "demoplayer: %s\n", error.c_str());
        return false;
    }
    if (inSizedWindow()) {
        glWindow->beforeSwap = [this] { showCanvas(); };
        glWindow->resized = [this](std::int32_t width, std::int32_t height) { refitCanvas(width, height); };
    }
    drawIntoCanvas();
    return true;
}

void DemoSystem::drawIntoCanvas()
{
    canvas->bind();
    GLWindow::resizeScene(canvas->width(), canvas->height(),
                          static_cast<double>(ScriptPixelsWide) / static_cast<double>(ScriptPixelsHigh));
}

void DemoSystem::showCanvas()
{
    const PixelRect& picture = layout.picture;
    canvas->showInWindow(picture.left, layout.frameHeight - picture.top - picture.height);
}

// The window's new size: the picture is laid out in it anew, and drawn from the next frame on at
// its new size; should the GL refuse that, it keeps its size, centred.
void DemoSystem::refitCanvas(int width, int height)
{
    FrameLayout next = layoutFrame(std::max(width, 1), std::max(height, 1), options.stretch, 1);
    if (next.picture.width != canvas->width() || next.picture.height != canvas->height()) {
        std::string error;
        std::unique_ptr<RenderTarget> resized =
            RenderTarget::create(next.picture.width, next.picture.height, glWindow->bits, &error);
        if (resized) {
            canvas = std::move(resized);
        } else {
            std::fprintf(stderr, "demoplayer: %s; the picture keeps its size\n", error.c_str());
            next.picture = {(next.frameWidth - canvas->width()) / 2, (next.frameHeight - canvas->height()) / 2,
                            canvas->width(), canvas->height()};
        }
    }
    layout = next;
    drawIntoCanvas();
}

Texture* DemoSystem::findTexture(const std::string& name) const
{
    return playing.textures.find(name);
}

Model* DemoSystem::findModel(const std::string& name) const
{
    return playing.models.find(name);
}

// Model files are read by the 3DS reader from the directory tree, so they are not listed.
std::vector<std::string> DemoSystem::plannedDataFiles() const
{
    std::vector<std::string> files;
    for (const auto& [name, texture] : playing.textures) {
        files.push_back(texture->file);
    }
    for (const ShaderStandardEffect* shader : shaderEffects(playing.effects)) {
        files.push_back(shader->settings.file);
    }
    const std::vector<std::string> tracked = trackFiles(playing.script);
    files.insert(files.end(), tracked.begin(), tracked.end());
    if (!playing.musicFile.empty()) {
        files.push_back(playing.musicFile);
    }
    return files;
}

bool DemoSystem::load()
{
    if (glWindow->log) {
        openLog();
    }
    writeLog("Starting log file\n\n");
    writeLog("Preloading...\n");

    writeLog("Checking data source.\n");
    useArchive = archiveAvailable();

    writeLog("Loading \"loading\" screen.\n");
    loadingImage = std::make_unique<Texture>("loading", LoadingPictureFile);
    DataSource pictureSource(useArchive, {LoadingPictureFile}, options.watch);
    if (!loadStep(loadingImage->file, [&] { return loadTexture(*loadingImage, pictureSource); })) {
        return false;
    }
    loadingBar = std::make_unique<LoadingScreen>(*glWindow, loadingImage.get());
    loadingBar->draw(0.0f);

    writeLog("Parsing demo script.\n");
    if (!loadStep(ScriptFileName, [&] { return readScript(); })) {
        return false;
    }

    // Every file the load reads from the data source, in the order it reads them.
    DataSource source(useArchive, plannedDataFiles(), options.watch);
    const std::vector<ShaderStandardEffect*> shaders = shaderEffects(playing.effects);
    // The tune is the last step, so the bar is full once it is open.
    const std::size_t total = playing.textures.size() + playing.models.size() + shaders.size() + 1;
    std::size_t loaded = 0;
    writeLog("Beginning texture loading...\n");
    for (const auto& [name, texture] : playing.textures) {
        writeLog("     texture :" + texture->file + "\n");
        if (stopWhileLoading(stopSignals) ||
            !loadStep(texture->file, [&, &texture = texture] { return loadTexture(*texture, source); })) {
            return false;
        }
        loadingBar->draw(progressOf(++loaded, total));
    }
    writeLog("Ended texture loading...\n");

    writeLog("Beginning model loading...\n");
    for (const auto& [name, model] : playing.models) {
        writeLog("     model :" + model->file + "\n");
        if (stopWhileLoading(stopSignals) ||
            !loadStep(model->file, [&, &model = model] { return model->load(playing.textures); })) {
            return false;
        }
        loadingBar->draw(progressOf(++loaded, total));
    }
    writeLog("Ended model loading...\n");

    for (ShaderStandardEffect* shader : shaders) {
        if (stopWhileLoading(stopSignals) || !loadStep(shader->settings.file, [&] { return loadShader(*shader, source); })) {
            return false;
        }
        loadingBar->draw(progressOf(++loaded, total));
    }

    // Track files are a few bytes each: a stop is looked for before the next picture, not here.
    if (!loadTrackFiles(source)) {
        return false;
    }

    writeLog("Beginning music loading...\n");
    if (!loadStep(playing.musicFile, [&] {
            loadMusic(source);
            return true;
        })) {
        return false;
    }
    loadingBar->draw(progressOf(loaded + 1, total));
    writeLog("Ended music loading...\n");
    if (spareTextures) {
        // Behind the loading screen, so that the first reload finds them too.
        spareTextures->prepareForReloads();
    }
    writeLog("Preloading completed...\n");
    return true;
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

// False when the program has to stop: a fullscreen switch that failed.
bool DemoSystem::handleKeys()
{
    GLWindow& window = *glWindow;
    if (window.takeKey(VirtualKey::F1) && !window.toggleFullscreen()) {
        return false;
    }
    if (window.takeKey(VirtualKey::F5) && paused) {
        resume();
    }
    if (window.takeKey(VirtualKey::F6)) {
        paused = false;
        heldAtEnd = false;
        if (window.sound) {
            musicPlayer->play();
            // A move in time like a seek: effects with state pick it up from the new time.
            announceJump(playing.effects, musicPlayer->getTime());
        }
    }
    if (window.takeKey(VirtualKey::F8) && !paused) {
        pause();
        // The overlay's paused mark needs one frame; a plain run draws none.
        if (tools && tools->overlayShown()) {
            tools->redrawWhilePaused();
        }
    }
    if (window.takeKey(VirtualKey::F3)) {
        musicPlayer->changeVolume(false, VolumeStep);
    }
    if (window.takeKey(VirtualKey::F4)) {
        musicPlayer->changeVolume(true, VolumeStep);
    }
    if (tools) {
        handleWorkbenchKeys();
    }
    // Escape's flag stays set.
    if (window.keys[VirtualKey::Escape]) {
        quit = true;
    }
    return true;
}

// Every key acts from the time the pass began, so that keys pressed together do not add up.
void DemoSystem::handleWorkbenchKeys()
{
    GLWindow& window = *glWindow;
    Workbench& bench = *tools;
    const std::uint32_t now = currentTime;
    const struct {
        int key;
        std::int64_t delta;
    } seeks[] = {
        {VirtualKey::Left, -ShortSeek}, {VirtualKey::Right, ShortSeek},
        {VirtualKey::PageUp, -LongSeek}, {VirtualKey::PageDown, LongSeek},
    };
    for (const auto& seek : seeks) {
        if (window.takeKey(seek.key)) {
            bench.seekTo(seekTarget(now, seek.delta, playing.length));
        }
    }
    seekOnBeats(now);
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
        if (paused) {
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
void DemoSystem::seekOnBeats(std::uint32_t now)
{
    const MusicalTime& tempo = playing.script.settings.tempo;
    const struct {
        int key;
        int direction;
        int beats;
    } steps[] = {
        {VirtualKey::Up, -1, 1}, {VirtualKey::Down, 1, 1},
        {VirtualKey::Minus, -1, MusicalTime::BeatsPerBar}, {VirtualKey::Equals, 1, MusicalTime::BeatsPerBar},
    };
    for (const auto& step : steps) {
        if (glWindow->takeKey(step.key) && tempo.hasTempo()) {
            tools->seekTo(seekTarget(tempo.stepOnGrid(now, step.direction, step.beats), 0, playing.length));
        }
    }
}

int DemoSystem::run()
{
    startPlaying();
    // SIGINT and SIGTERM end the demo as Escape does, after the frame being drawn.
    while (!stopSignals.requested() && (playsFrames(playing) || options.watch) && playOnePass()) {
        waitWhilePaused();
    }
    return finishPlaying();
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
    if (!recording()) {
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
    if (keysDue && !handleKeys()) {
        stopped = true;
        return false;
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
        return ExitStopped;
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
    playing = Production{};
    spareTextures.reset();
    loadingBar.reset();
    loadingImage.reset();
    glWindow->beforeSwap = nullptr;
    glWindow->resized = nullptr;
    canvas.reset();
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
