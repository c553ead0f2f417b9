/*
 * Turns a PreparedLoad into a new production on the render thread, one piece at a time. The
 * constructor stages textures, models, effects, tracks and the tune: each declaration points
 * either at the playing object the plan keeps or at a new object, and the work still to do is
 * queued as pieces. step runs the next piece and records its message or its failure. assemble
 * releases the playing production, hands each kept object over from it and each new one from its
 * staging slot, and builds the new production; commit makes it play and replaces the tune only
 * when one was opened.
 */
#include "demo/load/LoadStaging.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <map>
#include <optional>
#include <utility>

#include "demo/player/EffectFactory.h"
#include "demo/player/PlayingDemo.h"
#include "demo/load/ProductionReading.h"
#include "demo/player/RunOptions.h"
#include "demo/load/ShaderFiles.h"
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
    // Only a declaration in force can reuse a playing object; an earlier declaration under the
    // same name always gets a new one from make.
    const std::vector<bool> last = inForce(declared);
    for (std::size_t i = 0; i < declared.size(); ++i) {
        if (last[i] && contains(plan.kept, declared[i].name)) {
            objects.push_back(playing.find(declared[i].name));
            // The empty slot keeps staged aligned with objects by index and marks the object as
            // one to take from the playing library.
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
    // A filled slot holds a new object; an empty one means kept, so the object is moved out of the
    // old library.
    return staged ? std::move(staged) : playing.take(kept);
}

} // namespace

LoadStaging::LoadStaging(PlayingDemo& demo, LoadRequest request, PreparedLoad preparedReload, bool quietMessages)
    : demo(demo), request(std::move(request)), prepared(std::move(preparedReload)), quietMessages(quietMessages),
      window(demo.windowSize())
{
    // This order fixes the piece order: texture uploads, model loads, effects, tracks, then the
    // tune. Effects are made from the textures and models vectors filled before them.
    stageTextures();
    stageModels();
    stageEffects();
    stageTracks();
    stageTune();
}

LoadStaging::~LoadStaging() = default;

DataSource& LoadStaging::dataSource()
{
    // Opened on first use, so a staging that reads nothing opens no data source.
    if (!source) {
        source = std::make_unique<DataSource>(request.useArchive, prepared.plannedFiles, request.looseFirst);
    }
    return *source;
}

std::size_t LoadStaging::count(PieceKind kind) const
{
    return static_cast<std::size_t>(
        std::count_if(pieces.begin(), pieces.end(), [kind](const Piece& piece) { return piece.kind == kind; }));
}

// New textures of one file share one picture, as in a first load; the pieces go in name order,
// the order the budget counts them in.
void LoadStaging::stageTextures()
{
    PictureSharing sharing;
    std::map<std::string, std::size_t> uploads;
    stageResources(prepared.script.graphics, prepared.textures, demo.production().textures, textures, newTextures,
                   [&](const GraphicDeclaration& graphic, std::size_t i, bool indexed) {
                       auto texture = std::make_unique<Texture>(graphic.name, graphic.file);
                       // A later texture of the same file finds a GL name once the first one
                       // uploads, and uploadPicture skips it.
                       sharing.share(*texture);
                       if (indexed) {
                           // Only textures in force get an upload piece; the map keyed by name
                           // puts the pieces in name order.
                           uploads[graphic.name] = i;
                       }
                       return texture;
                   });
    for (const auto& [name, i] : uploads) {
        pieces.push_back({PieceKind::Texture, newTextures[i]->file, [this, i = i] { return uploadPicture(*newTextures[i]); }});
    }
}

bool LoadStaging::uploadPicture(Texture& texture)
{
    if (texture.glName() != 0) {
        return true; // it shares the picture of a texture of the same file
    }
    // Finds the job's decoded picture, or decodes and charges it now when no job decoded it.
    if (!decodePicture(request, prepared, texture.file, dataSource())) {
        return false;
    }
    const auto pixels = prepared.pictures.find(texture.file);
    texture.upload(pixels->second);
    // Erased after the upload so the pixels are freed as soon as GL has them.
    prepared.pictures.erase(pixels);
    return true;
}

void LoadStaging::stageModels()
{
    std::map<std::string, std::size_t> loads;
    stageResources(prepared.script.models, prepared.models, demo.production().models, models, newModels,
                   [&](const ModelDeclaration& model, std::size_t i, bool indexed) {
                       const auto loaded = prepared.loadedModels.find(model.name);
                       // A model the job already read is moved out of loadedModels; only a model
                       // in force without a read copy gets a load piece.
                       if (indexed && loaded != prepared.loadedModels.end()) {
                           return std::move(loaded->second);
                       }
                       if (indexed) {
                           loads[model.name] = i;
                       }
                       // Models out of force, and models still to read, start as fresh unloaded
                       // Models.
                       return std::make_unique<Model>(model.name, model.file, model.texturesPath);
                   });
    for (const auto& [name, i] : loads) {
        pieces.push_back({PieceKind::Model, newModels[i]->file, [this, i = i] { return loadModel(*newModels[i]); }});
    }
}

// The materials are matched against the files the script declares, listed once for all models.
bool LoadStaging::loadModel(Model& model)
{
    // Filled on the first model load and reused by every later one.
    if (declaredTextures.empty()) {
        for (const GraphicDeclaration& graphic : prepared.script.graphics) {
            declaredTextures.insert(graphic.name, std::make_unique<Texture>(graphic.name, graphic.file));
        }
    }
    return model.load(declaredTextures);
}

bool LoadStaging::shaderFileChanged(const EffectDeclaration& declaration) const
{
    // Only a shader effect has a file to compare; its file key is looked up in the changed set.
    return declaration.type == &ShaderStandardEffect::descriptor.type &&
           prepared.changed.count(declaration.values.text("file")) != 0;
}

Effect* LoadStaging::reusable(std::size_t declaration) const
{
    const Production& production = demo.production();
    const EffectDeclaration& now = prepared.script.effects[declaration];
    Effect* playing = production.effects.find(now.name);
    // No reuse without a playing effect of the same name, a type that allows reuse and an
    // unchanged shader file.
    if (playing == nullptr || !reusableAcrossReload(now) || shaderFileChanged(now)) {
        return nullptr;
    }
    // The playing effect's position among declaredEffects finds the declaration it was made from
    // in the old script.
    const auto made = std::find(production.declaredEffects.begin(), production.declaredEffects.end(), playing);
    if (made == production.declaredEffects.end()) {
        return nullptr;
    }
    const auto index = static_cast<std::size_t>(made - production.declaredEffects.begin());
    const EffectDeclaration& before = production.script.effects[index];
    // Old and new declarations are compared each with its own texture and model objects.
    const bool same =
        sameEffect({before, production.declaredTextures, production.declaredModels}, {now, textures, models});
    return same ? playing : nullptr;
}

void LoadStaging::stageEffects()
{
    const std::vector<EffectDeclaration>& declared = prepared.script.effects;
    const std::vector<bool> last = inForce(declared);
    // Effects that draw over the whole window keep its size from when they were made.
    const WindowSize builtFor = demo.production().builtFor;
    // A resized window rules out reuse for every effect.
    const bool sameWindow = window.width == builtFor.width && window.height == builtFor.height;
    for (std::size_t i = 0; i < declared.size(); ++i) {
        Effect* playing = last[i] && sameWindow ? reusable(i) : nullptr;
        effects.push_back(playing);
        // An empty slot for a kept effect, which assemble reads as carry over.
        newEffects.emplace_back();
        if (playing != nullptr) {
            ++keptEffects;
            continue;
        }
        // Made in script order, as every load makes them, so the random generator is drawn in
        // the same order. Only a shader in force is built: no other draws.
        const bool shader = last[i] && declared[i].type == &ShaderStandardEffect::descriptor.type;
        // Shader pieces are labelled with their shader file, every other effect with the script
        // file.
        const std::string file = shader ? declared[i].values.text("file") : std::string(ScriptFileName);
        pieces.push_back({shader ? PieceKind::Shader : PieceKind::Effect, file, [this, i, shader] {
                              newEffects[i] = demo.makeEffect(prepared.script.effects[i], {textures, models});
                              effects[i] = newEffects[i].get();
                              // Only a shader in force can fail here, when its build fails; an
                              // exception from any piece is caught by step.
                              return !shader || buildShaderOf(dynamic_cast<ShaderStandardEffect&>(*effects[i]));
                          }});
    }
}

// Small text read here, on the render thread: the job never sees the effects. With --watch, a
// first load's shader that does not build leaves its effect blank until a saved fix.
bool LoadStaging::buildShaderOf(ShaderStandardEffect& shader)
{
    // An empty error means the shader file was read and built.
    const std::string error = loadShaderFile(shader, dataSource());
    if (error.empty()) {
        return true;
    }
    std::fprintf(stderr, "demoplayer: %s\n", error.c_str());
    if (request.fromNothing && request.looseFirst) {
        return true;
    }
    request.report({"Shader error", error, shader.settings.file, {}});
    return false;
}

void LoadStaging::stageTracks()
{
    // Queued only when the job did not read the tracks.
    if (!prepared.tracksRead) {
        pieces.push_back({PieceKind::Tracks, "", [this] { return readTrackFiles(request, prepared, dataSource()); }});
    }
}

void LoadStaging::stageTune()
{
    if (prepared.reopenTune) {
        pieces.push_back({PieceKind::Tune, prepared.script.settings.music, [this] { return openTune(); }});
    }
}

// A tune that cannot be read or played is told; a first load then plays on the silent clock.
bool LoadStaging::openTune()
{
    // Reads the tune unless the job did; a failed read leaves no bytes and keeps the reason.
    if (!prepared.tuneRead) {
        readTune(prepared, dataSource());
    }
    tune = std::make_unique<MusicPlayer>();
    if (demo.usesOfflineClock()) {
        tune->useOfflineClock();
    }
    const std::string& file = prepared.script.settings.music;
    if (file.empty()) {
        // No music: opened with no data, playing on the silent clock.
        tune->open(nullptr, false, 0);
        return true;
    }
    if (!tune->open(prepared.tune.data(), isStreamName(file), prepared.tune.size)) {
        // Null data means the file was never read, so the read reason is printed; otherwise the
        // player's own error.
        const std::string reason = prepared.tune.data() != nullptr ? tune->openError() : prepared.tuneReadError;
        std::fprintf(stderr, "demoplayer: cannot play \"%s\": %s\n", file.c_str(), reason.c_str());
        request.report({"VesperSystem",
                        "Error while trying to load the tune \nor setting up the sound.\n\"" + file + "\"", file, {}});
        // A reload keeps the tune that plays.
        return request.fromNothing;
    }
    return true;
}

bool LoadStaging::step()
{
    // Engaged only when asked; otherwise nothing is captured and failure stays empty on a failed
    // piece.
    std::optional<platform::QuietMessages> quiet;
    if (quietMessages) {
        quiet.emplace();
    }
    bool done = false;
    try {
        // Runs pieces[next]; the caller must not step past the last piece.
        done = pieces[next].run();
    } catch (const std::exception& error) {
        request.report({"ERROR", std::string("Reload stopped: ") + error.what(), {}, {}});
    }
    const std::string message = quiet ? quiet->first() : std::string();
    if (!done) {
        failure = message;
        // next does not advance, so another step would run the same piece again.
        return false;
    }
    if (!message.empty()) {
        // Messages from pieces that still succeeded are collected in shown.
        shown.push_back(message);
    }
    ++next;
    return true;
}

AssembledLoad LoadStaging::assemble()
{
    // Counted before anything moves: 10 effects with 7 kept gives 3 made.
    const std::size_t madeEffects = prepared.script.effects.size() - keptEffects;
    AssembledLoad load;
    // What is left of the old production goes once the new one plays, with its GL objects.
    load.replaced = demo.releaseProduction();
    DeclaredObjects objects;
    for (std::size_t i = 0; i < textures.size(); ++i) {
        // Index-aligned with the staged slots, so each declaration gets exactly one object.
        objects.textures.push_back(carriedOver(load.replaced.textures, newTextures[i], textures[i]));
    }
    for (std::size_t i = 0; i < models.size(); ++i) {
        objects.models.push_back(carriedOver(load.replaced.models, newModels[i], models[i]));
    }
    for (std::size_t i = 0; i < effects.size(); ++i) {
        objects.effects.push_back(carriedOver(load.replaced.effects, newEffects[i], effects[i]));
    }
    // Built for the window size stageEffects compared against builtFor.
    load.production = assembleProduction(std::move(prepared.script), std::move(objects), window);
    load.tune = std::move(tune);
    load.tuneBytes = std::move(prepared.tune);
    std::string summary = counted("textures", prepared.textures) + "; " + counted("models", prepared.models) +
                          "; effects " + std::to_string(keptEffects) + " kept, " +
                          std::to_string(madeEffects) + " made";
    load.summary = prepared.reopenTune ? summary + "; tune reopened" : summary;
    return load;
}

std::string LoadStaging::commit()
{
    AssembledLoad load = assemble();
    // The new production plays before the tune is replaced; with no reopened tune the playing one
    // stays.
    demo.playProduction(std::move(load.production));
    if (load.tune) {
        demo.replaceTune(std::move(load.tune), std::move(load.tuneBytes));
    }
    return load.summary;
}
