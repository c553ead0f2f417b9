#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "demo/load/ReloadPlan.h"
#include "demo/load/TrackFiles.h"
#include "media/DataSource.h"
#include "media/Model.h"
#include "media/Texture.h"
#include "script/ProductionScript.h"

// Size and time of the last write of each file, by the name the production gives it.
using FileStamps = std::map<std::string, std::string>;

FileStamps stampFiles(const std::vector<std::string>& files);

// The names and files of a texture or model library's entries.
template <typename Library>
std::vector<ResourceName> namesOf(const Library& library)
{
    std::vector<ResourceName> names;
    for (const auto& [name, resource] : library) {
        names.push_back({name, resource->file});
    }
    return names;
}

// Every file a production reads: the script, the archive, the tune, pictures, models, shaders
// and sync tracks.
std::vector<std::string> productionFiles(const std::string& musicFile, const std::vector<ResourceName>& textures,
                                         const std::vector<ResourceName>& models,
                                         const std::vector<std::string>& shaders,
                                         const std::vector<std::string>& tracks);

// What the playing production is made of, copied on the render thread so that the job
// shares nothing with it.
struct ReloadRequest {
    bool useArchive = false;
    // The playing production's files, as they were when it loaded.
    FileStamps stamps;
    std::vector<ResourceName> textures;
    std::vector<ResourceName> models;
    std::string musicFile;
    // Of the GL, asked on the render thread.
    int largestTextureSide = 0;
    // A --watch session: loose files first, data.dat looked for anew.
    bool looseFirst = false;
    // Tracks whose keys come from the sync editor: their files are not read.
    std::set<std::string> tracksHeldByEditor;
};

// The part of a reload that needs no GL: the script read again, the pictures that changed or
// are new decoded, such models read, the tune's bytes when it changed.
struct PreparedReload {
    bool ready = false;
    // "CAPTION: text" of the first message when not ready.
    std::string error;
    std::set<std::string> changed;
    // The new production's files, stamped before they were read.
    FileStamps stamps;
    ProductionScript script;
    ReloadPlan textures;
    ReloadPlan models;
    // By name, for each texture in textures.loaded.
    std::map<std::string, DecodedPicture> pictures;
    // By name, for each model in models.loaded; read, never drawn.
    std::map<std::string, std::unique_ptr<Model>> loadedModels;
    bool reopenTune = false;
    DataFile tune;
    // Every track the new script reads but those the editor holds, by name.
    TrackKeysByName trackKeys;
};

PreparedReload prepareReload(const ReloadRequest& request);

// prepareReload on a thread of its own.
class ReloadJob {
public:
    explicit ReloadJob(ReloadRequest request);
    // Waits for the thread.
    ~ReloadJob();
    ReloadJob(const ReloadJob&) = delete;
    ReloadJob& operator=(const ReloadJob&) = delete;

    // Waits up to `time` for it to finish; true when it did.
    bool finishedWithin(std::chrono::steady_clock::duration time);
    // Waits when it is not finished yet.
    PreparedReload take();

private:
    PreparedReload result;
    std::mutex lock;
    std::condition_variable ended;
    bool done = false;
    std::thread thread;
};
