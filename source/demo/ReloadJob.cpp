/*
 * Prepares a hot reload on a worker thread. ReloadJob runs prepareReload, which compares file
 * stamps, reads and parses the script again, and plans which textures and models to keep, load or
 * free. It then decodes pictures, loads models and reads tracks and music into a PreparedReload,
 * which ReloadStaging turns into the playing production. The result is published under the mutex
 * with done and the condition variable; take() joins the thread before moving it out. The stamps
 * recorded here, size@write time, become the baseline that the next reload compares against.
 */
#include "demo/ReloadJob.h"

#include <exception>
#include <filesystem>
#include <utility>

#include "demo/Production.h"
#include "demo/ProductionReading.h"
#include "demo/ShaderFiles.h"
#include "demo/TrackFiles.h"
#include "platform/DataFileName.h"
#include "platform/MessageBox.h"
#include "platform/ThreadPriority.h"
#include "script/EffectTypes.h"
#include "script/ScriptParser.h"

namespace {

std::string stampOf(const std::string& name)
{
    // dataFilePath turns the name as the script spells it into the path on disk.
    const std::string file = platform::dataFilePath(name);
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    const auto written = std::filesystem::last_write_time(file, error);
    // A stamp joins size and write time, so a change in either counts as a change. An error gives
    // "missing", which differs from any size@time stamp.
    return error ? std::string("missing")
                 : std::to_string(size) + "@" + std::to_string(static_cast<long long>(written.time_since_epoch().count()));
}

std::set<std::string> changedSince(const FileStamps& before, bool archiveMatters)
{
    std::set<std::string> changed;
    for (const auto& [file, stamp] : before) {
        // Only files present in the earlier stamps are tested; files new to the script are not in
        // this set.
        if (stampOf(file) != stamp) {
            changed.insert(file);
        }
    }
    // Every resource read from the archive changes with it.
    if (archiveMatters && changed.count(ArchiveFileName) != 0) {
        for (const auto& [file, stamp] : before) {
            changed.insert(file);
        }
    }
    return changed;
}

bool decodePictures(const Production& declared, DataSource& source, int maxSide, PreparedReload& prepared)
{
    for (const std::string& name : prepared.textures.loaded) {
        // The name comes from a plan built on this same declared library, so the find returns a
        // declared texture.
        std::optional<DecodedPicture> picture = readPicture(*declared.textures.find(name), source, maxSide);
        if (!picture) {
            // The first picture that fails ends the preparation; pictures decoded before it stay
            // in prepared.
            return false;
        }
        prepared.pictures.emplace(name, std::move(*picture));
    }
    return true;
}

bool readModels(const Production& declared, PreparedReload& prepared)
{
    for (const std::string& name : prepared.models.loaded) {
        const Model& model = *declared.models.find(name);
        // A new Model is loaded, so the declared library stays unloaded; ReloadStaging moves this
        // one in.
        auto loaded = std::make_unique<Model>(model.name, model.file, model.texturesPath);
        if (!loaded->load(declared.textures)) {
            return false;
        }
        prepared.loadedModels.emplace(name, std::move(loaded));
    }
    return true;
}

bool readTune(const std::string& musicFile, DataSource& source, PreparedReload& prepared)
{
    // No music named means nothing to read, which is not a failure.
    if (musicFile.empty()) {
        return true;
    }
    std::string reason;
    std::optional<DataFile> data = source.read(musicFile, &reason);
    if (!data) {
        return reportUnreadable(musicFile, reason);
    }
    prepared.tune = std::move(*data);
    return true;
}

// Every track file is read again: they are small, and the editor may have saved any of them.
bool readTrackFiles(const ReloadRequest& request, DataSource& source, PreparedReload& prepared)
{
    std::string error;
    std::optional<TrackKeysByName> keys = readTracks(
        prepared.script, [&](const std::string& path, std::string* reason) { return source.read(path, reason); },
        [&](const std::string& name) { return request.tracksHeldByEditor.count(name) != 0; }, &error);
    if (!keys) {
        platform::showMessage("ERROR", error, platform::MessageIcon::Exclamation);
        return false;
    }
    prepared.trackKeys = std::move(*keys);
    return true;
}

bool prepare(const ReloadRequest& request, PreparedReload& prepared)
{
    // The archive matters when it is read from, or when loose files are tried before it.
    prepared.changed = changedSince(request.stamps, request.useArchive || request.looseFirst);
    // The script is stamped before it is read, so a save during the reload leaves a stamp that
    // differs next time.
    const std::string scriptStamp = stampOf(ScriptFileName);
    ScriptParser parser(effectTypes());
    std::optional<ProductionScript> script = readProductionScript(parser);
    if (!script) {
        return false;
    }
    prepared.script = std::move(*script);
    // The libraries as the new script declares them, unloaded: the names a reload plans with
    // and the files the models' materials are matched against.
    const Production declared = assembleProduction(prepared.script, declareResources(prepared.script), {0, 0});
    const std::string& musicFile = prepared.script.settings.music;
    prepared.stamps = stampFiles(productionFiles(musicFile, namesOf(declared.textures), namesOf(declared.models),
                                                 shaderFiles(prepared.script), trackFiles(prepared.script)));
    // The stamp taken before reading replaces the one stampFiles just took.
    prepared.stamps[ScriptFileName] = scriptStamp;
    prepared.textures = planReload(request.textures, namesOf(declared.textures), prepared.changed);
    prepared.models = planReload(request.models, namesOf(declared.models), prepared.changed);
    // The tune is reopened when its name changed or its file changed.
    prepared.reopenTune = musicFile != request.musicFile || prepared.changed.count(musicFile) != 0;

    // One archive session for everything read, in the order it is read.
    std::vector<std::string> planned;
    for (const std::string& name : prepared.textures.loaded) {
        planned.push_back(declared.textures.find(name)->file);
    }
    const std::vector<std::string> tracks = trackFiles(prepared.script);
    planned.insert(planned.end(), tracks.begin(), tracks.end());
    if (prepared.reopenTune && !musicFile.empty()) {
        planned.push_back(musicFile);
    }
    // The source is told the files in the order the reads below use them: planned textures, then
    // tracks, then music.
    DataSource source(request.useArchive, planned, request.looseFirst);
    // The && chain keeps that read order and stops at the first failing step.
    return decodePictures(declared, source, request.largestTextureSide, prepared) && readModels(declared, prepared) &&
           readTrackFiles(request, source, prepared) && (!prepared.reopenTune || readTune(musicFile, source, prepared));
}

} // namespace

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

PreparedReload prepareReload(const ReloadRequest& request)
{
    PreparedReload prepared;
    // Messages only go to stderr and are kept: nobody may be asked anything mid-reload.
    platform::QuietMessages quiet;
    try {
        prepared.ready = prepare(request, prepared);
    } catch (const std::exception& error) {
        platform::showMessage("ERROR", std::string("Reload stopped: ") + error.what(),
                              platform::MessageIcon::Exclamation);
        prepared.ready = false;
    }
    prepared.error = quiet.first();
    return prepared;
}

ReloadJob::ReloadJob(ReloadRequest request)
    : thread([this, request = std::move(request)] {
          platform::yieldToRenderer();
          PreparedReload prepared = prepareReload(request);
          const std::lock_guard<std::mutex> hold(lock);
          // result and done change together under the lock, so finishedWithin never sees done
          // without the result.
          result = std::move(prepared);
          done = true;
          ended.notify_all();
      })
{
}

bool ReloadJob::finishedWithin(std::chrono::steady_clock::duration time)
{
    std::unique_lock<std::mutex> hold(lock);
    // Returns true as soon as done is set, and false if the time runs out first.
    return ended.wait_for(hold, time, [this] { return done; });
}

ReloadJob::~ReloadJob()
{
    // Joining here keeps this, which the thread writes to, alive until the thread ends.
    if (thread.joinable()) {
        thread.join();
    }
}

PreparedReload ReloadJob::take()
{
    if (thread.joinable()) {
        thread.join();
    }
    // The result is moved out, so a second take() yields a moved-from PreparedReload.
    return std::move(result);
}
