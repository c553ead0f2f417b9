#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "demo/load/LoadError.h"
#include "demo/load/ReloadPlan.h"
#include "demo/load/ResourceBudget.h"
#include "demo/load/TrackFiles.h"
#include "media/DataSource.h"
#include "media/Model.h"
#include "media/Texture.h"
#include "script/ProductionScript.h"

struct Production;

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
// The files a script names, as above.
std::vector<std::string> productionFiles(const ProductionScript& script);

// The width and height of a texture's picture.
using PictureSize = std::pair<int, int>;

// What a load starts from: the playing production, copied on the render thread so that the job
// shares nothing with it, or nothing at all for the first load. Every load plans against it
// (the script read and checked against the budget), decodes what it plans to load (no GL; on the
// job's thread, or piece by piece before each upload), uploads and assembles (LoadStaging).
struct LoadRequest {
    bool useArchive = false;
    // The playing production's files, as they were when it loaded.
    FileStamps stamps;
    std::vector<ResourceName> textures;
    std::vector<ResourceName> models;
    // What the playing textures' pictures measure, by file: the kept ones count in the budget.
    std::map<std::string, PictureSize> pictureSizes;
    // The loading screen's picture, held for the whole run.
    std::optional<PictureSize> loadingPicture;
    std::string musicFile;
    // The first load: everything loads, and the tune is opened even when the script names none.
    bool fromNothing = false;
    // Of the GL, asked on the render thread.
    int largestTextureSide = 0;
    // A --watch session: loose files first, data.dat looked for anew.
    bool looseFirst = false;
    // Tracks whose keys come from the sync editor: their files are not read.
    std::set<std::string> tracksHeldByEditor;
    ResourceLimits limits;
    // Where the load's own failures go: a box for a start, stderr for a reload, --check's words.
    ReportLoadError report = showLoadError;
};

// A load's plan and what it decoded: the script read again, the pictures that changed or are new
// decoded, such models read, the tune's bytes when it changed.
struct PreparedLoad {
    bool ready = false;
    // "CAPTION: text" of the first message when not ready.
    std::string error;
    std::set<std::string> changed;
    // The new production's files, stamped before they were read.
    FileStamps stamps;
    ProductionScript script;
    ReloadPlan textures;
    ReloadPlan models;
    // Decoded pictures by file, for the textures in textures.loaded.
    std::map<std::string, DecodedPicture> pictures;
    // By name, for each model in models.loaded; read, never drawn.
    std::map<std::string, std::unique_ptr<Model>> loadedModels;
    bool reopenTune = false;
    DataFile tune;
    bool tuneRead = false;
    // Why the tune's file could not be read; the tune then plays as silence.
    std::string tuneReadError;
    // Every track the new script reads but those the editor holds, by name.
    TrackKeysByName trackKeys;
    bool tracksRead = false;
    // Every data file the load reads, in the order it reads them.
    std::vector<std::string> plannedFiles;
    // The account of the new production's textures, kept ones included, and the files counted.
    ResourceBudget budget{ResourceLimits{}};
    std::set<std::string> countedFiles;
};

// The plan: the script read and checked against the budget, what is kept, loaded and freed.
// False after the message.
bool planLoad(const LoadRequest& request, PreparedLoad& prepared);
// The picture of a texture the plan loads, decoded and counted in the budget, unless another
// texture of its file has it already; false after the message.
bool decodePicture(const LoadRequest& request, PreparedLoad& prepared, const std::string& file, DataSource& source);
// A model the plan loads, by name, read from its file; false after the message.
bool readModel(const Production& declared, PreparedLoad& prepared, const std::string& name);
bool readTrackFiles(const LoadRequest& request, PreparedLoad& prepared, DataSource& source);
bool readTune(PreparedLoad& prepared, DataSource& source);

// Plan and decode, on any thread: every message goes to stderr and the first is kept.
PreparedLoad prepareLoad(const LoadRequest& request);

// prepareLoad on a thread of its own.
class LoadJob {
public:
    explicit LoadJob(LoadRequest request);
    // Waits for the thread.
    ~LoadJob();
    LoadJob(const LoadJob&) = delete;
    LoadJob& operator=(const LoadJob&) = delete;

    // Waits up to `time` for it to finish; true when it did.
    bool finishedWithin(std::chrono::steady_clock::duration time);
    // Waits when it is not finished yet.
    PreparedLoad take();
    const LoadRequest& request() const { return asked; }

private:
    // Read by the thread only.
    const LoadRequest asked;
    PreparedLoad result;
    std::mutex lock;
    std::condition_variable ended;
    bool done = false;
    std::thread thread;
};
