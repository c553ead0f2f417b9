#include "demo/DemoSystem.h"

#include <GL/gl.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "demo/EffectFactory.h"
#include "demo/LoadStep.h"
#include "demo/LoadingScreen.h"
#include "demo/ProductionReading.h"
#include "demo/Workbench.h"
#include "media/GLWindow.h"
#include "media/MusicPlayer.h"
#include "platform/GLSurface.h"
#include "platform/MessageBox.h"
#include "platform/StopSignals.h"
#include "platform/WindowEvents.h"
#include "script/EffectTypes.h"
#include "script/ScriptError.h"
#include "script/ScriptParser.h"

namespace {

constexpr const char* LogFileName = "log.txt";
constexpr const char* LoadingPictureFile = "data/graphics/loading.jpg";
constexpr const char* ErrorCaption = "ERROR";

constexpr int ExitPlayed = 0;
constexpr int ExitStopped = 1;

// Volume steps of the keyboard, and the drop that silences the tune whatever its level.
constexpr std::int32_t VolumeStep = 10;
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

// With nothing to load the bar is simply full.
float progressOf(std::size_t done, std::size_t total)
{
    return total == 0 ? 1.0f : static_cast<float>(done) / static_cast<float>(total);
}

template <typename Function>
bool fetchEntryPoint(const char* name, Function* entry)
{
    *entry = reinterpret_cast<Function>(platform::GLSurface::getProcAddress(name));
    return *entry != nullptr;
}

// The script caps capture sizes for any GL; this window's GL may take less. Without a GL to
// ask (largestSide 0) the script's cap stands.
void checkCaptureSides(const EffectDeclaration& effect, GLint largestSide)
{
    for (const KeySpec& spec : effect.type->keys) {
        if (spec.key != "textureSizeX" && spec.key != "textureSizeY") {
            continue;
        }
        if (largestSide > 0 && effect.values.integer(spec.key) > largestSide) {
            throw ScriptError(effect.closingBraceLine, std::string(spec.key) + " must be 1 to " +
                                                           std::to_string(largestSide) +
                                                           ", the largest texture this GL takes");
        }
    }
}

} // namespace

// Streams are told by the name's last three characters, exactly as written.
bool isStreamName(const std::string& file)
{
    if (file.size() < 3) {
        return false;
    }
    const std::string ending = file.substr(file.size() - 3);
    return ending == "mp3" || ending == "ogg";
}

DemoSystem::DemoSystem(RunOptions options) : window(std::make_unique<GLWindow>()), options(std::move(options))
{
    if (this->options.watch && !capturing()) {
        spareTextures = std::make_unique<RenderTextureStock>();
    }
}

DemoSystem::~DemoSystem()
{
    releaseGLObjects();
    // The player may still read its tune while it closes.
    music.reset();
    if (logFile != nullptr) {
        std::fclose(logFile);
    }
}

void DemoSystem::writeLog(const std::string& line)
{
    if (window->log && logFile != nullptr) {
        std::fputs(line.c_str(), logFile);
    }
}

// The launch dialog's defaults (32 bits, fullscreen, sound, no log, 1024 x 768) as the command
// line changes them.
void DemoSystem::applyStartChoices()
{
    window->bits = options.bits.value_or(32);
    window->fullscreen = !options.windowed;
    window->sound = !options.noSound;
    window->width = 1024;
    window->height = 768;
    window->log = options.log;
    window->hidden = capturing();
}

bool DemoSystem::findMultitexture()
{
    const auto* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (extensions == nullptr || std::strstr(extensions, "GL_ARB_multitexture") == nullptr) {
        showError(ErrorCaption, "GL_ARB_multitexture extension was not found");
        return false;
    }
    const bool found = fetchEntryPoint("glActiveTextureARB", &glActiveTextureARB) &
                       fetchEntryPoint("glMultiTexCoord2fARB", &glMultiTexCoord2fARB) &
                       fetchEntryPoint("glClientActiveTextureARB", &glClientActiveTextureARB);
    if (!found) {
        showError(ErrorCaption, "One or more GL_ARB_multitexture functions were not found");
    }
    return found;
}

void DemoSystem::useLaunchDialog(std::function<std::optional<int>(GLWindow& window, std::string* error)> runner)
{
    window->runLaunchDialog = std::move(runner);
}

bool DemoSystem::init()
{
    applyStartChoices();
    if (!options.noDialog && !window->showLaunchDialog()) {
        quitInDialog = window->dialogShown;
        return false;
    }
    if (!window->create()) {
        return false;
    }
    music = std::make_unique<MusicPlayer>();
    if (capturing()) {
        music->useOfflineClock();
    }
    parser = std::make_unique<ScriptParser>();
    paused = false;
    if (!findMultitexture()) {
        return false;
    }
    return load();
}

void DemoSystem::openLog()
{
    logFile = std::fopen(LogFileName, "w");
    if (logFile == nullptr) {
        std::fprintf(stderr, "demoplayer: cannot write %s: %s; playing without the log\n", LogFileName,
                     std::strerror(errno));
    }
}

bool DemoSystem::loadTexture(Texture& texture, DataSource& source)
{
    const std::optional<DecodedPicture> picture = readPicture(texture, source, largestTextureSide());
    if (!picture) {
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
    try {
        build(std::move(*script));
    } catch (const ScriptError& error) {
        return reportScriptError(error.what());
    }
    return true;
}

void DemoSystem::loadMusic(DataSource& source)
{
    if (musicFile.empty()) {
        // A production without music is valid: it plays on the silent clock.
        music->open(nullptr, false, 0);
        return;
    }
    std::string reason;
    std::optional<DataFile> data = source.read(musicFile, &reason);
    if (data) {
        musicData = std::move(*data);
    }
    // Opened even without data: the player then keeps a silent clock for the demo.
    if (!music->open(musicData.data(), isStreamName(musicFile), musicData.size)) {
        if (data) {
            reason = music->openError();
        }
        std::fprintf(stderr, "demoplayer: cannot play \"%s\": %s\n", musicFile.c_str(), reason.c_str());
        showError("VesperSystem", "Error while trying to load the tune \nor setting up the sound.");
    }
}

void DemoSystem::build(ProductionScript declared)
{
    script = std::move(declared);
    title = script.settings.title;
    musicFile = script.settings.music;
    length = script.settings.length;
    start = script.settings.start;
    for (const GraphicDeclaration& graphic : script.graphics) {
        declaredTextures.push_back(textures.insert(graphic.name, std::make_unique<Texture>(graphic.name, graphic.file)));
    }
    for (const ModelDeclaration& model : script.models) {
        declaredModels.push_back(
            models.insert(model.name, std::make_unique<Model>(model.name, model.file, model.texturesPath)));
    }
    builtFor = windowSize();
    const DeclaredResources resources{declaredTextures, declaredModels};
    for (const EffectDeclaration& effect : script.effects) {
        declaredEffects.push_back(effects.insert(effect.name, makeEffect(effect, resources)));
    }
}

std::unique_ptr<Effect> DemoSystem::makeEffect(const EffectDeclaration& declaration, const DeclaredResources& resources)
{
    checkCaptureSides(declaration, largestTextureSide());
    return buildEffect(declaration, *this, resources);
}

WindowSize DemoSystem::windowSize() const
{
    return {window->width, window->height};
}

Texture* DemoSystem::findTexture(const std::string& name) const
{
    return textures.find(name);
}

Model* DemoSystem::findModel(const std::string& name) const
{
    return models.find(name);
}

// Model files are read by the 3DS reader from the directory tree, so they are not listed.
std::vector<std::string> DemoSystem::plannedDataFiles() const
{
    std::vector<std::string> files;
    for (const auto& [name, texture] : textures) {
        files.push_back(texture->file);
    }
    if (!musicFile.empty()) {
        files.push_back(musicFile);
    }
    return files;
}

bool DemoSystem::load()
{
    if (window->log) {
        openLog();
    }
    writeLog("Starting log file\n\n");
    writeLog("Preloading...\n");

    writeLog("Checking data source.\n");
    useArchive = archiveAvailable();

    writeLog("Loading \"loading\" screen.\n");
    loadingImage = std::make_unique<Texture>("loading", LoadingPictureFile);
    DataSource pictureSource(useArchive, {LoadingPictureFile});
    if (!loadStep(loadingImage->file, [&] { return loadTexture(*loadingImage, pictureSource); })) {
        return false;
    }
    loadingScreen = std::make_unique<LoadingScreen>(this, loadingImage.get());
    loadingScreen->draw(0.0f);

    writeLog("Parsing demo script.\n");
    if (!loadStep(ScriptFileName, [&] { return readScript(); })) {
        return false;
    }

    // Every file the load reads from the data source, in the order it reads them.
    DataSource source(useArchive, plannedDataFiles());
    const std::size_t total = textures.size() + models.size();
    std::size_t loaded = 0;
    writeLog("Beginning texture loading...\n");
    for (const auto& [name, texture] : textures) {
        writeLog("     texture :" + texture->file + "\n");
        if (stopWhileLoading(stopSignals) ||
            !loadStep(texture->file, [&] { return loadTexture(*texture, source); })) {
            return false;
        }
        loadingScreen->draw(progressOf(++loaded, total));
    }
    writeLog("Ended texture loading...\n");

    writeLog("Beginning model loading...\n");
    for (const auto& [name, model] : models) {
        writeLog("     model :" + model->file + "\n");
        if (stopWhileLoading(stopSignals) || !loadStep(model->file, [&] { return model->load(textures); })) {
            return false;
        }
        loadingScreen->draw(progressOf(++loaded, total));
    }
    writeLog("Ended model loading...\n");

    writeLog("Beginning music loading...\n");
    if (!loadStep(musicFile, [&] {
            loadMusic(source);
            return true;
        })) {
        return false;
    }
    loadingScreen->draw(progressOf(loaded + 1, total));
    writeLog("Ended music loading...\n");
    if (spareTextures) {
        // Behind the loading screen, so that the first reload finds them too.
        spareTextures->prepareForReloads();
    }
    writeLog("Preloading completed...\n");
    return true;
}

// False when the program has to stop: a fullscreen switch that failed.
bool DemoSystem::handleKeys()
{
    if (window->takeKey(VirtualKey::F1) && !window->toggleFullscreen()) {
        return false;
    }
    if (window->takeKey(VirtualKey::F5) && paused) {
        paused = false;
        if (window->sound) {
            music->resume();
        }
    }
    if (window->takeKey(VirtualKey::F6)) {
        paused = false;
        if (window->sound) {
            music->play();
        }
    }
    if (window->takeKey(VirtualKey::F8) && !paused) {
        paused = true;
        if (window->sound) {
            music->pause();
        }
    }
    if (window->takeKey(VirtualKey::F3)) {
        music->changeVolume(false, VolumeStep);
    }
    if (window->takeKey(VirtualKey::F4)) {
        music->changeVolume(true, VolumeStep);
    }
    if (workbench) {
        workbench->handleKeys();
    }
    // Escape's flag stays set.
    if (window->keys[VirtualKey::Escape]) {
        quit = true;
    }
    return true;
}

int DemoSystem::run()
{
    startPlaying();
    // SIGINT and SIGTERM end the demo as Escape does, after the frame being drawn.
    while (!stopSignals.requested() && playOnePass()) {
    }
    return finishPlaying();
}

void DemoSystem::startPlaying()
{
    frameCount = 0;
    quit = false;
    stopped = false;
    writeLog("Playing music...\n");
    music->play();
    writeLog("Setting music time...\n");
    music->setTime(start);
    if (!window->sound) {
        music->changeVolume(false, Silence);
    }
    if (!capturing()) {
        workbench = std::make_unique<Workbench>(*this);
        workbench->start();
    }
    writeLog("Playing demo main loop...\n");
}

bool DemoSystem::playOnePass()
{
    platform::WindowEvent event;
    if (platform::pollEvent(&event)) {
        if (event.kind == platform::EventKind::Quit) {
            quit = true;
        } else {
            window->windowProc(event);
        }
    } else if (!handleKeys()) {
        stopped = true;
        return false;
    }
    renderFrame();
    return currentTime <= static_cast<std::uint32_t>(length) && !quit;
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

// The objects go while their GL context still exists: the workbench's overlay texture, the
// effects' and models', then the spare render textures the effects gave back. The libraries end
// up empty.
void DemoSystem::releaseGLObjects()
{
    workbench.reset();
    static_cast<Production&>(*this) = Production{};
    spareTextures.reset();
}

void DemoSystem::shutdown()
{
    releaseGLObjects();
    if (window->active) {
        window->destroy();
    }
    if (window->sound && music) {
        music->close();
        music.reset();
    }
}
