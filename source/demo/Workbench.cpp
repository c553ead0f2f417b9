/*
 * Drives the demo maker's live controls around a DemoSystem. Keys seek the music and demo time
 * together, step frames while paused, set loop points and toggle the overlay, and F9 or a watched
 * file write rebuilds the production. A reload first moves the playing production into a
 * Production record, then reads the script again and loads only the textures and models that the
 * reload plan does not keep; kept ones take over the old GL names and model data by swapping. On
 * failure, restore swaps those back and reinstates the old production; on success, the old
 * textures and tune are released. File stamps taken after each load decide what counts as changed
 * at the next reload.
 */
#include "demo/Workbench.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <utility>

#include "demo/DemoSystem.h"
#include "demo/ReloadPlan.h"
#include "demo/Timeline.h"
#include "platform/FileWatcher.h"
#include "platform/MessageBox.h"
#include "media/GLWindow.h"
#include "media/MusicPlayer.h"

namespace {

constexpr std::int64_t shortSeek = 1000;
constexpr std::int64_t longSeek = 10000;
// One frame at 60 frames per second, about 16.67 ms; frameStep rounds onto whole multiples of it.
constexpr double frameMilliseconds = 1000.0 / 60.0;

// Steady clock, so changes to the wall clock cannot skew the overlay's frame-rate count.
std::uint64_t steadyMilliseconds()
{
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

constexpr const char* scriptFile = "script.txt";

// Pairs each resource's name with its file, in the library's iteration order, as planReload takes
// them.
template <typename Library>
std::vector<ResourceName> namesOf(const Library& library)
{
    std::vector<ResourceName> names;
    for (const auto& [name, resource] : library) {
        names.push_back({name, resource->file});
    }
    return names;
}

bool contains(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Zeroes each name after freeing it, so a second pass over the same library skips it; textures
// holding 0, such as ones whose name was swapped away, are skipped too.
void deleteTextures(const TextureLibrary& textures)
{
    for (const auto& [name, texture] : textures) {
        if (texture->glName != 0) {
            const GLuint glName = texture->glName;
            glDeleteTextures(1, &glName);
            texture->glName = 0;
        }
    }
}

// Exchanges only the loaded data of two models and leaves their other fields alone; doing it twice
// undoes it, which restore relies on.
void swapLoadedModel(Model& a, Model& b)
{
    std::swap(a.file3ds, b.file3ds);
    std::swap(a.cameraName, b.cameraName);
    std::swap(a.textureKeys, b.textureKeys);
}

// For example {"a.png", "b.png"} gives "a.png, b.png"; no names give an empty string.
std::string joined(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names) {
        text += (text.empty() ? "" : ", ") + name;
    }
    return text;
}

// For example "textures 3 kept, 1 loaded, 0 freed".
std::string counted(const char* what, const ReloadPlan& plan)
{
    return std::string(what) + " " + std::to_string(plan.kept.size()) + " kept, " +
           std::to_string(plan.loaded.size()) + " loaded, " + std::to_string(plan.freed.size()) + " freed";
}

} // namespace

// What the demo played before a reload: back in place when the reload fails, freed when it works.
struct Workbench::Production {
    std::string title;
    std::string musicFile;
    std::int32_t length = 0;
    std::int32_t start = 0;
    TextureLibrary textures;
    ModelLibrary models;
    EffectMap effects;
    // The player and the bytes it plays from; reload resets the player before the record goes, so
    // the player never outlives its data.
    std::unique_ptr<MusicPlayer> music;
    DataFile musicData;
    // Resources handed from the old production to the new one: given back on failure.
    std::vector<std::pair<Texture*, Texture*>> keptTextures;
    std::vector<std::pair<Model*, Model*>> keptModels;
};

Workbench::Workbench(DemoSystem& demo) : demo(demo) {}

Workbench::~Workbench() = default;

void Workbench::start()
{
    const RunOptions& options = demo.options;
    overlayOn = options.watch;
    // Stamped before anything is reloaded, so the first reload compares against the files as they
    // were loaded.
    stamps = stampFiles();
    if (options.watch) {
        watcher = std::make_unique<platform::FileWatcher>();
        std::string reason;
        // Without a working watcher, the run goes on with F9 only, and watchProduction does
        // nothing because watcher is null.
        if (!watcher->ready(reason)) {
            std::fprintf(stderr, "demoplayer: cannot watch the production's files (%s); F9 reloads\n",
                         reason.c_str());
            watcher.reset();
        }
        watchProduction();
    }
    if (options.loop) {
        span.setIn(options.loop->first);
        span.setOut(options.loop->second);
    }
    if (options.startAt) {
        seekTo(*options.startAt);
    }
}

// Setting pausedFrameDue makes a paused run draw the one frame that shows the new time; a playing
// run draws every frame anyway.
void Workbench::seekTo(std::uint32_t time)
{
    demo.music->seek(time);
    demo.currentTime = time;
    announceJump(demo.effects, time);
    pausedFrameDue = demo.paused;
}

std::uint32_t Workbench::frameStep(std::uint32_t time, int direction)
{
    // Example: time 1000, direction +1: 1000 / 16.667 rounds to 60, plus 1 is 61, times 16.667
    // gives 1017. Time 5, direction -1: rounds to 0, then -1 is held at 0, giving 0.
    const double frame = std::round(static_cast<double>(time) / frameMilliseconds) + direction;
    return static_cast<std::uint32_t>(std::lround(std::max(frame, 0.0) * frameMilliseconds));
}

// Every key is read once with takeKey, and every seek counts from the time read at the start, so
// keys pressed together do not add up; seekTarget holds each result to 0 .. length.
void Workbench::handleKeys()
{
    GLWindow& window = *demo.window;
    const std::uint32_t now = demo.currentTime;
    const struct {
        int key;
        std::int64_t delta;
    } seeks[] = {
        {VirtualKey::Left, -shortSeek}, {VirtualKey::Right, shortSeek},
        {VirtualKey::PageUp, -longSeek}, {VirtualKey::PageDown, longSeek},
    };
    for (const auto& seek : seeks) {
        if (window.takeKey(seek.key)) {
            seekTo(seekTarget(now, seek.delta, demo.length));
        }
    }
    if (window.takeKey(VirtualKey::Home)) {
        seekTo(0);
    }
    // Frame steps only mean something to a frozen picture.
    const bool back = window.takeKey(VirtualKey::Comma);
    const bool forward = window.takeKey(VirtualKey::Period);
    // Both or neither of the two keys pressed steps nothing; the stepped time is held to the
    // demo's length like any seek.
    if (demo.paused && back != forward) {
        seekTo(seekTarget(frameStep(now, forward ? 1 : -1), 0, demo.length));
    }
    if (window.takeKey(VirtualKey::BracketOpen)) {
        span.setIn(now);
    }
    if (window.takeKey(VirtualKey::BracketClose)) {
        span.setOut(now);
    }
    if (window.takeKey(VirtualKey::Backspace)) {
        span.clear();
    }
    if (window.takeKey(VirtualKey::F2)) {
        overlayOn = !overlayOn;
    }
    // A non-empty change list from the watcher starts the same reload as F9.
    const bool filesWritten = watcher && !watcher->changed().empty();
    if (window.takeKey(VirtualKey::F9) || filesWritten) {
        reload();
    }
}

// The script, the archive, the tune and each texture and model file; a file shared by several
// resources is listed once per resource.
std::vector<std::string> Workbench::productionFiles() const
{
    std::vector<std::string> files{scriptFile, ArchiveFileName, demo.musicFile};
    for (const auto& [name, texture] : demo.textures) {
        files.push_back(texture->file);
    }
    for (const auto& [name, model] : demo.models) {
        files.push_back(model->file);
    }
    return files;
}

Workbench::Stamps Workbench::stampFiles() const
{
    Stamps result;
    for (const std::string& file : productionFiles()) {
        std::error_code error;
        const auto size = std::filesystem::file_size(file, error);
        const auto written = std::filesystem::last_write_time(file, error);
        // Stamps read "size@ticks"; a file that cannot be stamped reads "missing", so a file
        // appearing or vanishing also counts as a change.
        result[file] = error ? std::string("missing")
                             : std::to_string(size) + "@" + std::to_string(written.time_since_epoch().count());
    }
    return result;
}

// A file counts as changed when its stamp differs or it was not stamped before; a file that is no
// longer listed is not reported.
std::set<std::string> Workbench::changedSince(const Stamps& before) const
{
    std::set<std::string> changed;
    for (const auto& [file, stamp] : stampFiles()) {
        const auto known = before.find(file);
        if (known == before.end() || known->second != stamp) {
            changed.insert(file);
        }
    }
    // Every resource read from the archive changes with it.
    if (demo.useArchive && changed.count(ArchiveFileName) != 0) {
        for (const std::string& file : productionFiles()) {
            changed.insert(file);
        }
    }
    return changed;
}

void Workbench::watchProduction()
{
    if (watcher) {
        watcher->watch(productionFiles());
    }
}

bool Workbench::reload()
{
    const auto began = std::chrono::steady_clock::now();
    const std::set<std::string> changed = changedSince(stamps);
    // Filled by rebuild even when it stops part-way, so restore can put back whatever was moved
    // out.
    Production old;
    std::string summary;
    bool built = false;
    std::string error;
    {
        // The rebuild runs inside a QuietMessages scope, and quiet.first() supplies the text the
        // overlay shows on failure.
        platform::QuietMessages quiet;
        built = rebuild(changed, old, summary);
        error = quiet.first();
    }
    const auto milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began).count();
    if (!built) {
        restore(old);
        std::fprintf(stderr, "demoplayer: reload failed after %lld ms; the old timeline plays on\n",
                     static_cast<long long>(milliseconds));
        overlay.setReloadResult(error.empty() ? "reload failed" : error, true);
        // The error stays in sight until a reload works.
        overlayOn = true;
        return false;
    }
    // Kept textures swapped their names into the new production, so only the names no longer used
    // are freed here.
    deleteTextures(old.textures);
    // The old tune goes before the bytes it plays from.
    old.music.reset();
    // The active list still points at the old effects until the next frame fills it again.
    demo.activeEffects.clear();
    // Destroying the record releases the old effects, models and tune data.
    old = Production{};
    pausedFrameDue = demo.paused;
    stamps = stampFiles();
    watchProduction();
    // The new timeline's effects hear of a jump to the current time, as after a seek.
    announceJump(demo.effects, demo.currentTime);
    const std::string changes = changed.empty() ? "nothing changed" : joined({changed.begin(), changed.end()}) + " changed";
    // For example "reloaded in 42 ms: script.txt changed; textures 3 kept, 1 loaded, 0 freed;
    // models 2 kept, 0 loaded, 0 freed".
    const std::string line = "reloaded in " + std::to_string(milliseconds) + " ms: " + changes + "; " + summary;
    std::fprintf(stderr, "demoplayer: %s\n", line.c_str());
    overlay.setReloadResult(line, false);
    return true;
}

// Moves each part of the playing production into old and empties demo, then reads the script into
// demo. It returns false at the first failing step; whatever is half-built stays in demo for
// restore to discard.
bool Workbench::rebuild(const std::set<std::string>& changed, Production& old, std::string& summary)
{
    old.title = std::move(demo.title);
    old.musicFile = std::move(demo.musicFile);
    old.length = demo.length;
    old.start = demo.start;
    old.textures = std::move(demo.textures);
    old.models = std::move(demo.models);
    old.effects = std::move(demo.effects);
    // The moved-from members are reset explicitly, so readScript starts from empty libraries and
    // cleared settings.
    demo.textures = TextureLibrary{};
    demo.models = ModelLibrary{};
    demo.effects = EffectMap{};
    demo.title.clear();
    demo.musicFile.clear();
    demo.length = 0;
    demo.start = 0;
    if (!demo.readScript()) {
        return false;
    }

    // One archive session for the whole reload, as a load has.
    DataSource source(demo.useArchive, demo.plannedDataFiles());
    // A kept texture takes the old texture's GL name by swap, and the pair is recorded so restore
    // can swap it back; each other texture is loaded through the shared source.
    const ReloadPlan textures = planReload(namesOf(old.textures), namesOf(demo.textures), changed);
    for (const auto& [name, texture] : demo.textures) {
        if (contains(textures.kept, name)) {
            Texture* before = old.textures.find(name);
            std::swap(texture->glName, before->glName);
            old.keptTextures.emplace_back(texture, before);
        } else if (!demo.loadTexture(*texture, source)) {
            return false;
        }
    }
    // Models come after textures because model->load takes the new texture library.
    const ReloadPlan models = planReload(namesOf(old.models), namesOf(demo.models), changed);
    for (const auto& [name, model] : demo.models) {
        if (contains(models.kept, name)) {
            Model* before = old.models.find(name);
            swapLoadedModel(*model, *before);
            old.keptModels.emplace_back(model, before);
        } else if (!model->load(demo.textures)) {
            return false;
        }
    }
    summary = counted("textures", textures) + "; " + counted("models", models);

    // The tune is reopened only when its file name changed or the file was written; otherwise the
    // playing player carries on untouched.
    if (demo.musicFile != old.musicFile || changed.count(demo.musicFile) != 0) {
        // The new player takes over the old one's clock choice and volume, starts at the current
        // demo time, and stays paused if the demo is.
        const bool offline = demo.music->usesOfflineClock();
        const int volume = demo.music->getVolume();
        old.music = std::move(demo.music);
        old.musicData = std::move(demo.musicData);
        demo.music = std::make_unique<MusicPlayer>();
        if (offline) {
            demo.music->useOfflineClock();
        }
        demo.loadMusic(source);
        // Neither a module nor a stream opened, so the tune failed to load.
        if (demo.music->module == nullptr && demo.music->stream == nullptr) {
            return false;
        }
        demo.music->play();
        demo.music->changeVolume(false, 255 - volume);
        demo.music->seek(demo.currentTime);
        if (demo.paused) {
            demo.music->pause();
        }
        summary += "; tune reopened";
    }
    return true;
}

// Kept names and model data are swapped back first, so deleteTextures on the new libraries cannot
// free names that belong to the old production; then the old production moves back into demo.
void Workbench::restore(Production& old)
{
    for (const auto& [now, before] : old.keptTextures) {
        std::swap(now->glName, before->glName);
    }
    for (const auto& [now, before] : old.keptModels) {
        swapLoadedModel(*now, *before);
    }
    deleteTextures(demo.textures);
    demo.effects = std::move(old.effects);
    demo.models = std::move(old.models);
    demo.textures = std::move(old.textures);
    demo.title = std::move(old.title);
    demo.musicFile = std::move(old.musicFile);
    demo.length = old.length;
    demo.start = old.start;
    // Only a reopened tune moved the player into old; otherwise demo.music is still the one that
    // was playing.
    if (old.music) {
        demo.music = std::move(old.music);
        demo.musicData = std::move(old.musicData);
    }
}

std::uint32_t Workbench::frameTime(std::uint32_t clockTime)
{
    // Example: with a loop of 5000 to 8000, a clock reading of 8016 moves music and time to 5000
    // and returns 5000.
    if (const auto in = span.wrap(clockTime)) {
        seekTo(*in);
        return *in;
    }
    return clockTime;
}

bool Workbench::takePausedFrame()
{
    // True once after each seek or reload while paused, then false until the next one.
    const bool due = pausedFrameDue;
    pausedFrameDue = false;
    return due;
}

void Workbench::afterTimeline()
{
    // Frame times are recorded even while the overlay is hidden, so the rate is current as soon as
    // it shows.
    overlay.frameShown(steadyMilliseconds());
    if (overlayOn) {
        overlay.draw(demo.window->width, demo.window->height, demo.currentTime, span, demo.activeEffects);
    }
}
