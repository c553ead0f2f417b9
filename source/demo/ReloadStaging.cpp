/*
 * Builds the next production from a PreparedReload on the render thread, a piece at a time. The
 * constructor stages textures, models, effects and the tune. Each declaration gets either the
 * playing object the plan keeps or a new staged one, and work that needs this thread is queued in
 * pieces: texture uploads, then effect creation with shader builds, then opening the tune. step()
 * runs the next piece. commit() releases the old production, takes kept objects from it, adds the
 * staged ones and plays the result. The pointer vectors and their new* owners line up by
 * declaration index, with an empty owner where an object is kept.
 */
#include "demo/ReloadStaging.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "demo/EffectFactory.h"
#include "demo/PlayingDemo.h"
#include "demo/ProductionReading.h"
#include "demo/RunOptions.h"
#include "demo/ShaderFiles.h"
#include "effects/ShaderStandardEffect.h"
#include "media/MusicPlayer.h"
#include "script/EffectTypes.h"
#include "platform/MessageBox.h"

namespace {

bool contains(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

std::string counted(const char* what, const ReloadPlan& plan)
{
    // For example "textures 3 kept, 1 loaded, 0 freed".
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
    const std::vector<bool> last = inForce(declared);
    for (std::size_t i = 0; i < declared.size(); ++i) {
        // Only the in-force declaration of a kept name reuses the playing object; earlier
        // declarations of that name get new objects.
        if (last[i] && contains(plan.kept, declared[i].name)) {
            objects.push_back(playing.find(declared[i].name));
            // The empty owner keeps staged aligned with declared by index, and it marks the object
            // to take from the old library at commit.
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
    // A non-null staged object was made for this reload; otherwise the kept object is taken out of
    // the old library.
    return staged ? std::move(staged) : playing.take(kept);
}

} // namespace

ReloadStaging::ReloadStaging(PlayingDemo& demo, PreparedReload preparedReload)
    : demo(demo), prepared(std::move(preparedReload)), window(demo.windowSize())
{
    stageTextures();
    stageModels();
    stageEffects();
    stageTune();
}

ReloadStaging::~ReloadStaging() = default;

void ReloadStaging::stageTextures()
{
    stageResources(prepared.script.graphics, prepared.textures, demo.production().textures, textures, newTextures,
                   [this](const GraphicDeclaration& graphic, std::size_t i, bool indexed) {
                       if (indexed) {
                           // Only in-force declarations are uploaded, since pictures are keyed by
                           // name. The piece looks up newTextures[i] when it runs, after staging
                           // has filled the vector.
                           pieces.emplace_back([this, i] { return uploadPicture(*newTextures[i]); });
                       }
                       return std::make_unique<Texture>(graphic.name, graphic.file);
                   });
}

bool ReloadStaging::uploadPicture(Texture& texture)
{
    const auto pixels = prepared.pictures.find(texture.name);
    texture.upload(pixels->second);
    // Each name is uploaded once, and erasing it frees the decoded pixels at once.
    prepared.pictures.erase(pixels);
    return true;
}

void ReloadStaging::stageModels()
{
    stageResources(prepared.script.models, prepared.models, demo.production().models, models, newModels,
                   [this](const ModelDeclaration& model, std::size_t, bool indexed) {
                       const auto loaded = prepared.loadedModels.find(model.name);
                       // A model the job loaded is moved in only for the in-force declaration;
                       // other declarations of the name get an unloaded Model.
                       if (indexed && loaded != prepared.loadedModels.end()) {
                           return std::move(loaded->second);
                       }
                       return std::make_unique<Model>(model.name, model.file, model.texturesPath);
                   });
}

bool ReloadStaging::shaderFileChanged(const EffectDeclaration& declaration) const
{
    // Only shader_standard effects depend on a file outside the script, so only they are rebuilt
    // when that file changed.
    return declaration.type == &ShaderStandardEffect::descriptor.type &&
           prepared.changed.count(declaration.values.text("file")) != 0;
}

Effect* ReloadStaging::reusable(std::size_t declaration) const
{
    const Production& production = demo.production();
    const EffectDeclaration& now = prepared.script.effects[declaration];
    Effect* playing = production.effects.find(now.name);
    if (playing == nullptr || !reusableAcrossReload(now) || shaderFileChanged(now)) {
        return nullptr;
    }
    // The index in declaredEffects is also the index of the declaration that made the effect in
    // the old script.
    const auto made = std::find(production.declaredEffects.begin(), production.declaredEffects.end(), playing);
    if (made == production.declaredEffects.end()) {
        return nullptr;
    }
    const auto index = static_cast<std::size_t>(made - production.declaredEffects.begin());
    const EffectDeclaration& before = production.script.effects[index];
    // The old declaration and the new one are compared, each with the texture and model lists of
    // its own production.
    const bool same =
        sameEffect({before, production.declaredTextures, production.declaredModels}, {now, textures, models});
    return same ? playing : nullptr;
}

void ReloadStaging::stageEffects()
{
    const std::vector<EffectDeclaration>& declared = prepared.script.effects;
    const std::vector<bool> last = inForce(declared);
    // Effects that draw over the whole window keep its size from when they were made.
    const WindowSize builtFor = demo.production().builtFor;
    // Any change of window size rebuilds every effect.
    const bool sameWindow = window.width == builtFor.width && window.height == builtFor.height;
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
            // Pieces run in queue order, so every texture upload queued by stageTextures is done
            // before any effect is made.
            newEffects[i] = demo.makeEffect(prepared.script.effects[i], {textures, models});
            effects[i] = newEffects[i].get();
            auto* shader = dynamic_cast<ShaderStandardEffect*>(effects[i]);
            return shader == nullptr || buildShaderOf(*shader);
        });
    }
}

// Small text read here, on the render thread: the job never sees the effects.
bool ReloadStaging::buildShaderOf(ShaderStandardEffect& shader)
{
    // Only this one shader file is read, with loose files first when watching is on.
    DataSource source(demo.readsArchive(), {shader.settings.file}, demo.runOptions().watch);
    const std::string error = loadShaderFile(shader, source);
    if (!error.empty()) {
        platform::showMessage("Shader error", error, platform::MessageIcon::Exclamation);
        return false;
    }
    return true;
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
    if (demo.usesOfflineClock()) {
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
        // Each call runs exactly one piece, the next in the queue.
        done = pieces[next]();
    } catch (const std::exception& error) {
        platform::showMessage("ERROR", std::string("Reload stopped: ") + error.what(),
                              platform::MessageIcon::Exclamation);
    }
    if (!done) {
        failure = quiet.first();
        // next is not advanced, and the first quiet message is kept as the failure.
        return false;
    }
    ++next;
    return true;
}

std::string ReloadStaging::commit()
{
    // This is counted before the script is moved into the new production below.
    const std::size_t madeEffects = prepared.script.effects.size() - keptEffects;
    // What is left of the old production goes at the end, with its GL objects.
    Production old = demo.releaseProduction();
    DeclaredObjects objects;
    for (std::size_t i = 0; i < textures.size(); ++i) {
        objects.textures.push_back(carriedOver(old.textures, newTextures[i], textures[i]));
    }
    for (std::size_t i = 0; i < models.size(); ++i) {
        objects.models.push_back(carriedOver(old.models, newModels[i], models[i]));
    }
    for (std::size_t i = 0; i < effects.size(); ++i) {
        objects.effects.push_back(carriedOver(old.effects, newEffects[i], effects[i]));
    }
    // The window size recorded here becomes builtFor, which the next reload compares against.
    demo.playProduction(assembleProduction(std::move(prepared.script), std::move(objects), window));
    if (tune) {
        demo.replaceTune(std::move(tune), std::move(prepared.tune));
    }
    std::string summary = counted("textures", prepared.textures) + "; " + counted("models", prepared.models) +
                          "; effects " + std::to_string(keptEffects) + " kept, " +
                          std::to_string(madeEffects) + " made";
    return prepared.reopenTune ? summary + "; tune reopened" : summary;
}
