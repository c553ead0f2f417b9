/*
 * Prepares a load without touching GL. planLoad rereads the script, checks it against the resource
 * budget and this GL's texture limit, stamps the new production's files, and splits textures and
 * models into kept, loaded and freed by what changed. decodeAll then decodes the pictures, reads
 * the models, the track files and the tune into the same PreparedLoad. prepareLoad runs both with
 * messages quieted and turns any exception into a report. LoadJob runs prepareLoad on its own
 * thread, publishes the result under its mutex and signals a condition variable; finishedWithin
 * waits for that, and take joins before moving the result out. LoadStaging also calls
 * decodePicture, readTrackFiles and readTune piece by piece, sharing the same PreparedLoad fields.
 */
#include "demo/load/LoadJob.h"

#include <exception>
#include <filesystem>
#include <utility>

#include "demo/player/Production.h"
#include "demo/load/ProductionReading.h"
#include "demo/load/ShaderFiles.h"
#include "demo/load/TrackFiles.h"
#include "effects/EffectDescriptors.h"
#include "platform/DataFileName.h"
#include "platform/MessageBox.h"
#include "platform/ThreadPriority.h"
#include "script/EffectTypes.h"
#include "script/ScriptError.h"
#include "script/ScriptParser.h"

namespace {

// A stamp is size and write-time count joined by "@", for example "2048@" followed by the tick
// count; "missing" compares unequal to any real stamp, so a file that appears or disappears counts
// as changed.
std::string stampOf(const std::string& name)
{
    const std::string file = platform::dataFilePath(name);
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    const auto written = std::filesystem::last_write_time(file, error);
    return error ? std::string("missing")
                 : std::to_string(size) + "@" + std::to_string(static_cast<long long>(written.time_since_epoch().count()));
}

// Only files stamped by the previous load are compared, so a name new to this load never appears
// in the set.
std::set<std::string> changedSince(const FileStamps& before, bool archiveMatters)
{
    std::set<std::string> changed;
    for (const auto& [file, stamp] : before) {
        if (stampOf(file) != stamp) {
            changed.insert(file);
        }
    }
    // Every resource read from the archive changes with it.
    if (archiveMatters && changed.count(ArchiveFileName) != 0) {
        // Marks every stamped file, the script and the tune included, without telling which of
        // them came from the archive.
        for (const auto& [file, stamp] : before) {
            changed.insert(file);
        }
    }
    return changed;
}

// Stops at the first model that fails to read; models read before it stay in
// prepared.loadedModels.
bool readModels(const Production& declared, PreparedLoad& prepared)
{
    for (const std::string& name : prepared.models.loaded) {
        if (!readModel(declared, prepared, name)) {
            return false;
        }
    }
    return true;
}

// The budget's account before any picture is decoded: the loading picture, then the script's
// declarations and render textures.
bool checkBudget(const LoadRequest& request, PreparedLoad& prepared)
{
    // A fresh account from the request's limits, so nothing from an earlier load's charges carries
    // over.
    prepared.budget = ResourceBudget(request.limits);
    // Held for the whole run, and counted first, as the first load counts it.
    if (request.loadingPicture) {
        prepared.budget.takePicture(LoadingPictureFile, request.loadingPicture->first, request.loadingPicture->second);
    }
    // Every problem is reported, not just the first, but any one of them stops the plan.
    const std::vector<std::string> problems = prepared.budget.checkScript(prepared.script);
    for (const std::string& problem : problems) {
        request.report({"ERROR", problem, {}, {}});
    }
    return problems.empty();
}

// The script caps capture sizes for any GL; this window's GL may take less. Without a GL to
// ask (largestSide 0) the script's cap stands.
void checkCaptureSides(const EffectDeclaration& effect, int largestSide)
{
    // Only the textureSizeX and textureSizeY keys are checked; for example largestSide 4096 with
    // textureSizeX = 8192 throws, pointing at the closing brace and naming the key's own line in
    // the detail.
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

bool checkDeclarations(const LoadRequest& request, const ProductionScript& script)
{
    // The first oversized capture ends the check, and its ScriptError becomes a single script
    // error report.
    try {
        for (const EffectDeclaration& effect : script.effects) {
            checkCaptureSides(effect, request.largestTextureSide);
        }
    } catch (const ScriptError& error) {
        request.report(scriptError(error.what()));
        return false;
    }
    return true;
}

bool chargePicture(const LoadRequest& request, PreparedLoad& prepared, const std::string& file, PictureSize size)
{
    // An empty result means the picture fit; otherwise the problem text is reported with the file
    // attached.
    const std::string problem = prepared.budget.takePicture(file, size.first, size.second);
    if (!problem.empty()) {
        request.report({"ERROR", problem, file, {}});
    }
    return problem.empty();
}

// A kept texture counts at the size it plays at, once for its file.
bool chargeKeptPicture(const LoadRequest& request, PreparedLoad& prepared, const std::string& file)
{
    const auto size = request.pictureSizes.find(file);
    // True without charging when the playing production has no size for the file or the file is
    // already counted; otherwise insert marks it counted before the charge, so two kept textures
    // of one 512x512 file charge 512x512 once.
    return size == request.pictureSizes.end() || !prepared.countedFiles.insert(file).second ||
           chargePicture(request, prepared, file, size->second);
}

// Every picture, model, track and tune the plan loads, on the job's thread. The textures are
// counted in the budget in name order, kept or loaded, as a first load counts them.
bool decodeAll(const LoadRequest& request, PreparedLoad& prepared)
{
    // Declared with unloaded objects and a 0x0 window, only to list the textures by name with
    // their files.
    const Production declared = assembleProduction(prepared.script, declareResources(prepared.script), {0, 0});
    DataSource source(request.useArchive, prepared.plannedFiles, request.looseFirst);
    const std::set<std::string> loaded(prepared.textures.loaded.begin(), prepared.textures.loaded.end());
    for (const auto& [name, texture] : declared.textures) {
        // A texture the plan loads is decoded, which charges it; any other is charged at its
        // playing size. The first failing decode or charge stops the walk.
        const bool counted = loaded.contains(name) ? decodePicture(request, prepared, texture->file, source)
                                                   : chargeKeptPicture(request, prepared, texture->file);
        if (!counted) {
            return false;
        }
    }
    // Models, then tracks, then the tune only when the plan reopens it; the first failure skips
    // the rest.
    return readModels(declared, prepared) && readTrackFiles(request, prepared, source) &&
           (!prepared.reopenTune || readTune(prepared, source));
}

} // namespace

// A file listed twice ends up as one entry.
FileStamps stampFiles(const std::vector<std::string>& files)
{
    FileStamps stamps;
    for (const std::string& file : files) {
        stamps[file] = stampOf(file);
    }
    return stamps;
}

std::vector<std::string> productionFiles(const std::string& musicFile, const std::vector<ResourceName>& textures,
                                         const std::vector<ResourceName>& models,
                                         const std::vector<std::string>& shaders,
                                         const std::vector<std::string>& tracks)
{
    // Script, archive and tune first, then textures, models, shaders and tracks; duplicates are
    // kept here and merge only once stamped.
    std::vector<std::string> files{ScriptFileName, ArchiveFileName, musicFile};
    for (const ResourceName& texture : textures) {
        files.push_back(texture.file);
    }
    for (const ResourceName& model : models) {
        files.push_back(model.file);
    }
    files.insert(files.end(), shaders.begin(), shaders.end());
    files.insert(files.end(), tracks.begin(), tracks.end());
    return files;
}

std::vector<std::string> productionFiles(const ProductionScript& script)
{
    const Production declared = assembleProduction(script, declareResources(script), {0, 0});
    return productionFiles(script.settings.music, namesOf(declared.textures), namesOf(declared.models),
                           shaderFiles(script), trackFiles(script));
}

bool planLoad(const LoadRequest& request, PreparedLoad& prepared)
{
    // Compared before anything is read; an archive change spreads to every file only when the
    // archive can be a source, through useArchive or a --watch session.
    prepared.changed = changedSince(request.stamps, request.useArchive || request.looseFirst);
    // Stamped before the parse, so an edit saved during the parse leaves an older stamp and the
    // next reload sees the script as changed.
    const std::string scriptStamp = stampOf(ScriptFileName);
    ScriptParser parser(effectTypes());
    // readProductionScript is handed request.report for its own failures; here the plan just
    // stops.
    std::optional<ProductionScript> script = readProductionScript(parser, request.report);
    if (!script) {
        return false;
    }
    prepared.script = std::move(*script);
    // The budget is checked before the GL limit, and both before any file is stamped or planned.
    if (!checkBudget(request, prepared) || !checkDeclarations(request, prepared.script)) {
        return false;
    }
    // The libraries as the new script declares them, unloaded: the names a load plans with
    // and the files the models' materials are matched against.
    const Production declared = assembleProduction(prepared.script, declareResources(prepared.script), {0, 0});
    const std::string& musicFile = prepared.script.settings.music;
    // The new files are stamped now, before any is read, so changes made while loading show up
    // next time.
    prepared.stamps = stampFiles(productionFiles(musicFile, namesOf(declared.textures), namesOf(declared.models),
                                                 shaderFiles(prepared.script), trackFiles(prepared.script)));
    // Replaces the script's fresh stamp with the one taken before the parse.
    prepared.stamps[ScriptFileName] = scriptStamp;
    prepared.textures = planReload(request.textures, namesOf(declared.textures), prepared.changed);
    prepared.models = planReload(request.models, namesOf(declared.models), prepared.changed);
    // Reopened on a first load, on a different music name or on a changed music file; the same
    // name with an unchanged stamp leaves the playing tune alone.
    prepared.reopenTune =
        request.fromNothing || musicFile != request.musicFile || prepared.changed.count(musicFile) != 0;

    // One archive session for everything read, in the order it is read.
    for (const std::string& name : prepared.textures.loaded) {
        // Only textures to load are listed; kept ones are never read.
        prepared.plannedFiles.push_back(declared.textures.find(name)->file);
    }
    const std::vector<std::string> shaders = shaderFiles(prepared.script);
    prepared.plannedFiles.insert(prepared.plannedFiles.end(), shaders.begin(), shaders.end());
    const std::vector<std::string> tracks = trackFiles(prepared.script);
    prepared.plannedFiles.insert(prepared.plannedFiles.end(), tracks.begin(), tracks.end());
    // An empty music name plans no read.
    if (prepared.reopenTune && !musicFile.empty()) {
        prepared.plannedFiles.push_back(musicFile);
    }
    return true;
}

bool decodePicture(const LoadRequest& request, PreparedLoad& prepared, const std::string& file, DataSource& source)
{
    // Keyed by file, so textures sharing a file decode once.
    if (prepared.pictures.contains(file)) {
        return true; // another texture of the file has it
    }
    std::optional<DecodedPicture> picture = readPicture(file, source, request.largestTextureSide, request.report);
    if (!picture) {
        return false;
    }
    // A kept texture of the file counted it already.
    if (prepared.countedFiles.insert(file).second &&
        !chargePicture(request, prepared, file, {picture->width, picture->height})) {
        return false;
    }
    // Held until LoadStaging::uploadPicture uploads it and erases it.
    prepared.pictures.emplace(file, std::move(*picture));
    return true;
}

bool readModel(const Production& declared, PreparedLoad& prepared, const std::string& name)
{
    // The find is dereferenced unchecked; the name must be one of the declared models.
    const Model& model = *declared.models.find(name);
    // A new Model built from the declaration's name, file and textures path, loaded against the
    // declared, unloaded textures.
    auto loaded = std::make_unique<Model>(model.name, model.file, model.texturesPath);
    if (!loaded->load(declared.textures)) {
        return false;
    }
    // LoadStaging::stageModels moves it into the new production in place of a fresh model.
    prepared.loadedModels.emplace(name, std::move(loaded));
    return true;
}

// Every track file is read again: they are small, and the editor may have saved any of them.
bool readTrackFiles(const LoadRequest& request, PreparedLoad& prepared, DataSource& source)
{
    std::string error;
    // Reads go through the load's DataSource; the predicate tells readTracks which tracks the
    // editor holds.
    std::optional<TrackKeysByName> keys = readTracks(
        prepared.script, [&](const std::string& path, std::string* reason) { return source.read(path, reason); },
        [&](const std::string& name) { return request.tracksHeldByEditor.count(name) != 0; }, &error);
    if (!keys) {
        request.report({"ERROR", error, {}, {}});
        return false;
    }
    prepared.trackKeys = std::move(*keys);
    // Lets LoadStaging::stageTracks skip queueing a second read.
    prepared.tracksRead = true;
    return true;
}

// A tune that cannot be read is the opening's to report: the demo then plays on a silent clock.
bool readTune(PreparedLoad& prepared, DataSource& source)
{
    const std::string& musicFile = prepared.script.settings.music;
    // Set before the read, so the staging step does not read again after a failure; the reason
    // stays in tuneReadError.
    prepared.tuneRead = true;
    if (musicFile.empty()) {
        return true;
    }
    std::string reason;
    std::optional<DataFile> data = source.read(musicFile, &reason);
    if (data) {
        prepared.tune = std::move(*data);
    } else {
        prepared.tuneReadError = reason;
    }
    // True on every path: an unreadable tune never fails the load here.
    return true;
}

PreparedLoad prepareLoad(const LoadRequest& request)
{
    PreparedLoad prepared;
    // Messages only go to stderr and are kept: nobody may be asked anything mid-reload.
    platform::QuietMessages quiet;
    try {
        // Decoding starts only after a complete plan.
        prepared.ready = planLoad(request, prepared) && decodeAll(request, prepared);
    } catch (const std::exception& error) {
        request.report({"ERROR", std::string("Reload stopped: ") + error.what(), {}, {}});
        prepared.ready = false;
    }
    // The first quieted message, if any, is kept for the caller; ready alone tells success.
    prepared.error = quiet.first();
    return prepared;
}

LoadJob::LoadJob(LoadRequest request)
    : asked(std::move(request)), thread([this] {
          platform::yieldToRenderer();
          PreparedLoad prepared = prepareLoad(asked);
          // result and done are written together under the lock that finishedWithin waits with.
          const std::lock_guard<std::mutex> hold(lock);
          result = std::move(prepared);
          done = true;
          ended.notify_all();
      })
{
}

bool LoadJob::finishedWithin(std::chrono::steady_clock::duration time)
{
    std::unique_lock<std::mutex> hold(lock);
    // The predicate covers spurious wakeups and returns at once when done is already set.
    return ended.wait_for(hold, time, [this] { return done; });
}

LoadJob::~LoadJob()
{
    // Joins even when nobody took the result, so the thread never outlives the asked request it
    // reads.
    if (thread.joinable()) {
        thread.join();
    }
}

PreparedLoad LoadJob::take()
{
    // After a take the destructor finds the thread unjoinable; a second take moves from the
    // already moved result.
    if (thread.joinable()) {
        thread.join();
    }
    return std::move(result);
}
