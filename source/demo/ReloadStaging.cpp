#include "demo/ReloadStaging.h"

#include <GL/gl.h>

#include <algorithm>
#include <exception>
#include <map>
#include <utility>

#include "demo/DemoSystem.h"
#include "demo/EffectFactory.h"
#include "media/MusicPlayer.h"
#include "platform/MessageBox.h"

namespace {

// For each declaration, whether it is the last under its name: the one the library's index
// keeps, and the only one a reload may carry over or load.
template <typename Declaration>
std::vector<bool> lastOfTheirNames(const std::vector<Declaration>& declarations)
{
    std::map<std::string, std::size_t> last;
    for (std::size_t i = 0; i < declarations.size(); ++i) {
        last[declarations[i].name] = i;
    }
    std::vector<bool> result(declarations.size(), false);
    for (const auto& [name, index] : last) {
        result[index] = true;
    }
    return result;
}

bool contains(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

void deleteTexture(Texture& texture)
{
    if (texture.glName != 0) {
        const GLuint glName = texture.glName;
        glDeleteTextures(1, &glName);
        texture.glName = 0;
    }
}

std::string counted(const char* what, const ReloadPlan& plan)
{
    return std::string(what) + " " + std::to_string(plan.kept.size()) + " kept, " +
           std::to_string(plan.loaded.size()) + " loaded, " + std::to_string(plan.freed.size()) + " freed";
}

// For each declaration, the playing object where the plan keeps it, otherwise the staged one
// `make` gives (told the declaration, its index and whether it is the last under its name).
template <typename Declaration, typename Resource, typename Make>
void stageResources(const std::vector<Declaration>& declared, const ReloadPlan& plan,
                    const NameLibrary<Resource>& playing, std::vector<Resource*>& objects,
                    std::vector<std::unique_ptr<Resource>>& staged, Make make)
{
    const std::vector<bool> last = lastOfTheirNames(declared);
    for (std::size_t i = 0; i < declared.size(); ++i) {
        if (last[i] && contains(plan.kept, declared[i].name)) {
            objects.push_back(playing.find(declared[i].name));
            staged.emplace_back();
        } else {
            staged.push_back(make(declared[i], i, last[i]));
            objects.push_back(staged.back().get());
        }
    }
}

// The playing object under the kept name, handed over to the new library.
template <typename Library, typename Resource>
std::unique_ptr<Resource> carriedOver(Library& playing, std::unique_ptr<Resource>& staged, Resource* kept)
{
    return staged ? std::move(staged) : playing.take(kept);
}

} // namespace

ReloadStaging::ReloadStaging(DemoSystem& demo, PreparedReload preparedReload)
    : demo(demo), prepared(std::move(preparedReload)), window(demo.windowSize())
{
    stageTextures();
    stageModels();
    stageEffects();
    stageTune();
}

ReloadStaging::~ReloadStaging()
{
    if (!committed) {
        for (const std::unique_ptr<Texture>& texture : newTextures) {
            if (texture) {
                deleteTexture(*texture);
            }
        }
    }
}

void ReloadStaging::stageTextures()
{
    stageResources(prepared.script.graphics, prepared.textures, demo.textures, textures, newTextures,
                   [this](const GraphicDeclaration& graphic, std::size_t i, bool indexed) {
                       if (indexed) {
                           pieces.emplace_back([this, i] { return uploadPicture(*newTextures[i]); });
                       }
                       return std::make_unique<Texture>(graphic.name, graphic.file);
                   });
}

bool ReloadStaging::uploadPicture(Texture& texture)
{
    const auto pixels = prepared.pictures.find(texture.name);
    texture.upload(pixels->second);
    prepared.pictures.erase(pixels);
    return true;
}

void ReloadStaging::stageModels()
{
    stageResources(prepared.script.models, prepared.models, demo.models, models, newModels,
                   [this](const ModelDeclaration& model, std::size_t, bool indexed) {
                       const auto loaded = prepared.loadedModels.find(model.name);
                       if (indexed && loaded != prepared.loadedModels.end()) {
                           return std::move(loaded->second);
                       }
                       return std::make_unique<Model>(model.name, model.file, model.texturesPath);
                   });
}

Effect* ReloadStaging::reusable(std::size_t declaration) const
{
    const EffectDeclaration& now = prepared.script.effects[declaration];
    Effect* playing = demo.effects.find(now.name);
    if (playing == nullptr || !reusableAcrossReload(now)) {
        return nullptr;
    }
    const auto made = std::find(demo.declaredEffects.begin(), demo.declaredEffects.end(), playing);
    if (made == demo.declaredEffects.end()) {
        return nullptr;
    }
    const auto index = static_cast<std::size_t>(made - demo.declaredEffects.begin());
    const EffectDeclaration& before = demo.script.effects[index];
    const bool same = sameEffect({before, demo.declaredTextures, demo.declaredModels}, {now, textures, models});
    return same ? playing : nullptr;
}

void ReloadStaging::stageEffects()
{
    const std::vector<EffectDeclaration>& declared = prepared.script.effects;
    const std::vector<bool> last = lastOfTheirNames(declared);
    // Effects that draw over the whole window keep its size from when they were made.
    const bool sameWindow = window.width == demo.builtFor.width && window.height == demo.builtFor.height;
    for (std::size_t i = 0; i < declared.size(); ++i) {
        Effect* playing = last[i] && sameWindow ? reusable(i) : nullptr;
        effects.push_back(playing);
        newEffects.emplace_back();
        if (playing != nullptr) {
            ++keptEffects;
            continue;
        }
        // Made in script order, as a load makes them, so the random generator is drawn in
        // the same order.
        pieces.emplace_back([this, i] {
            newEffects[i] = demo.makeEffect(prepared.script.effects[i], {textures, models});
            effects[i] = newEffects[i].get();
            return true;
        });
    }
}

void ReloadStaging::stageTune()
{
    if (prepared.reopenTune) {
        pieces.emplace_back([this] { return openTune(); });
    }
}

bool ReloadStaging::openTune()
{
    tune = std::make_unique<MusicPlayer>();
    if (demo.music->usesOfflineClock()) {
        tune->useOfflineClock();
    }
    const std::string& file = prepared.script.settings.music;
    if (file.empty()) {
        // A production without music plays on the silent clock.
        tune->open(nullptr, false, 0);
        return true;
    }
    if (!tune->open(prepared.tune.data(), isStreamName(file), prepared.tune.size)) {
        platform::showMessage("ERROR", "Cannot play \"" + file + "\": " + tune->openError(),
                              platform::MessageIcon::Exclamation);
        return false;
    }
    return true;
}

bool ReloadStaging::step()
{
    platform::QuietMessages quiet;
    bool done = false;
    try {
        done = pieces[next]();
    } catch (const std::exception& error) {
        platform::showMessage("ERROR", std::string("Reload stopped: ") + error.what(),
                              platform::MessageIcon::Exclamation);
    }
    if (!done) {
        failure = quiet.first();
        return false;
    }
    ++next;
    return true;
}

// Where the old production left off, the new tune takes over.
void ReloadStaging::startTune()
{
    const std::int32_t volume = demo.music->getVolume();
    tune->play();
    tune->changeVolume(false, 255 - volume);
    tune->seek(demo.currentTime);
    if (demo.paused) {
        tune->pause();
    }
    std::swap(demo.music, tune);
    std::swap(demo.musicData, prepared.tune);
    // The old tune goes before the bytes it plays from.
    tune.reset();
    prepared.tune = DataFile{};
}

std::string ReloadStaging::commit()
{
    const ProductionScript& script = prepared.script;
    const std::size_t madeEffects = script.effects.size() - keptEffects;
    Production next;
    next.title = script.settings.title;
    next.musicFile = script.settings.music;
    next.length = script.settings.length;
    next.start = script.settings.start;
    // In script order, so that a later declaration under a name takes the index, as in a load.
    for (std::size_t i = 0; i < script.graphics.size(); ++i) {
        next.declaredTextures.push_back(
            next.textures.insert(script.graphics[i].name, carriedOver(demo.textures, newTextures[i], textures[i])));
    }
    for (std::size_t i = 0; i < script.models.size(); ++i) {
        next.declaredModels.push_back(
            next.models.insert(script.models[i].name, carriedOver(demo.models, newModels[i], models[i])));
    }
    for (std::size_t i = 0; i < script.effects.size(); ++i) {
        next.declaredEffects.push_back(
            next.effects.insert(script.effects[i].name, carriedOver(demo.effects, newEffects[i], effects[i])));
    }
    next.builtFor = window;
    next.script = std::move(prepared.script);
    std::swap(static_cast<Production&>(demo), next);
    committed = true;
    if (tune) {
        startTune();
    }
    // The active list still points at the old effects until the next frame fills it again.
    demo.activeEffects.clear();
    // What is left of the old production goes now, with its GL objects.
    for (const auto& [name, texture] : next.textures) {
        deleteTexture(*texture);
    }
    std::string summary = counted("textures", prepared.textures) + "; " + counted("models", prepared.models) +
                          "; effects " + std::to_string(keptEffects) + " kept, " +
                          std::to_string(madeEffects) + " made";
    return prepared.reopenTune ? summary + "; tune reopened" : summary;
}
