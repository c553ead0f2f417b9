#include "demo/tools/ProductionCheck.h"
#include "demo/player/ExitCodes.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "demo/load/LoadJob.h"
#include "demo/load/LoadStep.h"
#include "demo/load/ProductionReading.h"
#include "demo/tools/ShaderCheck.h"
#include "demo/load/TrackFiles.h"
#include "demo/player/Production.h"
#include "demo/load/ResourceBudget.h"
#include "media/DataSource.h"
#include "media/MusicPlayer.h"
#include "media/PictureDecoder.h"
#include "platform/IsolatedDecoding.h"
#include "platform/MessageBox.h"
#include "platform/OggPages.h"
#include "platform/Tune.h"
#include "script/ScriptWarnings.h"

namespace {

void reportLine(const std::string& line)
{
    std::fprintf(stderr, "%s\n", line.c_str());
}

// "1 texture", "2 textures".
std::string counted(std::size_t count, const std::string& noun)
{
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

// What every check of the production's files works from: the load's own plan, and one data
// source for everything it reads.
struct CheckContext {
    const ProductionScript& script;
    // The libraries in force, unloaded: the names and files the check goes through.
    const Production& declared;
    const LoadRequest& request;
    PreparedLoad& prepared;
    DataSource& source;
    // What a run would meet without failing, for the warnings.
    std::vector<std::string>& warnings;
};

// what names the file's role, for example "texture 'logo'".
std::optional<DataFile> readChecked(const std::string& what, const std::string& path, DataSource& source)
{
    std::string reason;
    std::optional<DataFile> data = source.read(path, &reason);
    if (!data) {
        reportLine("Cannot read " + what + " from '" + path + "': " + reason);
    }
    return data;
}

template <typename Step>
bool checkStep(const std::string& what, Step&& step)
{
    return runLoadStep(what, std::forward<Step>(step), reportLine);
}

// One file through the load's own step, which reports to the ReportLoadError it is given. A file
// that cannot be read is named with its role; any other failure after its own message.
template <typename Decode>
bool checkFile(const std::string& what, const std::string& path, Decode&& decode)
{
    bool unreadable = false;
    const ReportLoadError report = [&](const LoadError& error) {
        unreadable |= !error.unreadable.empty();
        reportLine(error.unreadable.empty() ? error.text
                                            : "Cannot read " + what + " from '" + path + "': " + error.unreadable);
    };
    const bool good = checkStep(what + " from '" + path + "'", [&] { return decode(report); });
    if (!good && !unreadable) {
        reportLine("Cannot use " + what + " from '" + path + "'");
    }
    return good;
}

// Held for the whole run, so a start counts it in the budget before the script's textures; so
// does the check. Its size, or nothing when it fails.
std::optional<PictureSize> checkLoadingPicture(const LoadRequest& request)
{
    std::optional<PictureSize> size;
    checkFile("the loading picture", LoadingPictureFile, [&](const ReportLoadError& report) {
        DataSource source(request.useArchive, {LoadingPictureFile});
        const std::optional<DecodedPicture> picture = readPicture(LoadingPictureFile, source, pictureSideCap, report);
        if (picture) {
            size = PictureSize{picture->width, picture->height};
        }
        return picture.has_value();
    });
    return size;
}

// Every texture in force, in name order, decoded and counted in the budget as a start does.
bool checkTextures(const CheckContext& context)
{
    bool allDecode = true;
    for (const auto& [name, texture] : context.declared.textures) {
        const std::string& file = texture->file;
        allDecode &= checkFile("texture '" + name + "'", file, [&](const ReportLoadError& report) {
            // A first load's request (nothing kept, nothing stamped): cheap to copy.
            LoadRequest request = context.request;
            request.report = report;
            return decodePicture(request, context.prepared, file, context.source);
        });
    }
    return allDecode;
}

// The 3DS reader opens model files from the directory tree, and shows its own messages.
bool checkModels(const CheckContext& context)
{
    bool allRead = true;
    for (const std::string& name : context.prepared.models.loaded) {
        allRead &= checkFile("model '" + name + "'", context.declared.models.find(name)->file, [&](const ReportLoadError&) {
            return readModel(context.declared, context.prepared, name);
        });
    }
    return allRead;
}

// A stream is decoded whole, as a load decodes it; one that ends before the demo is told, since
// the rest of the demo then plays in silence.
bool streamDecodes(const std::string& path, const DataFile& data, const CheckContext& context)
{
    const int rate = platform::Tune::mixRate(platform::TuneKind::Stream);
    std::string reason;
    const auto decoder = platform::decodeStreamIsolated({data.data(), data.size}, rate, reason);
    if (!decoder) {
        reportLine("Cannot play the music '" + path + "': " + reason);
        return false;
    }
    std::vector<std::int16_t> block(4096 * 2);
    std::uint64_t frames = 0;
    while (const std::size_t read = decoder->read(block.data(), block.size() / 2)) {
        frames += read;
    }
    const std::uint64_t milliseconds = frames * 1000 / static_cast<std::uint64_t>(rate);
    if (const std::string cut = platform::oggTruncation(data.data(), data.size); !cut.empty()) {
        reportLine("The music '" + path + "' stops early, after " + std::to_string(milliseconds) +
                   " ms: the file is truncated (" + cut + ")");
        return false;
    }
    const std::int32_t length = context.script.settings.length;
    if (length > 0 && milliseconds < static_cast<std::uint64_t>(length)) {
        context.warnings.push_back("the music '" + path + "' ends at " + std::to_string(milliseconds) +
                                   " ms, before the length of " + std::to_string(length) +
                                   " ms: the rest plays in silence");
    }
    return true;
}

bool musicDecodes(const std::string& path, const CheckContext& context)
{
    const auto data = readChecked("music", path, context.source);
    if (!data) {
        return false;
    }
    if (isStreamName(path)) {
        return streamDecodes(path, *data, context);
    }
    MusicPlayer player;
    player.useOfflineClock();
    if (!player.open(data->data(), false, data->size)) {
        reportLine("Cannot play the music '" + path + "': " + player.openError());
        return false;
    }
    return true;
}

bool checkMusic(const CheckContext& context)
{
    const std::string& music = context.script.settings.music;
    if (music.empty()) {
        reportLine("No music named: the demo runs on a silent clock.");
        return true;
    }
    return checkStep("music '" + music + "'", [&] { return musicDecodes(music, context); });
}

// Every track file, each reported: missing or damaged ones stop a run as they stop the check.
bool checkTracks(const CheckContext& context)
{
    bool allGood = true;
    const ReadDataFile read = [&](const std::string& path, std::string* reason) {
        return context.source.read(path, reason);
    };
    for (const TrackUse& use : tracksUsed(context.script)) {
        std::string error;
        if (!readTrackKeys(use, read, &error)) {
            reportLine(error);
            allGood = false;
        }
    }
    return allGood;
}

// Every file a run would read, each reported, not just the first that fails. A further check
// is one more line here.
bool checkFiles(const CheckContext& context)
{
    bool allGood = true;
    allGood &= checkTextures(context);
    allGood &= checkModels(context);
    allGood &= checkMusic(context);
    allGood &= checkShaders(context.script, context.request.useArchive, reportLine);
    allGood &= checkTracks(context);
    return allGood;
}

// One effect a name: a later declaration of a name replaces the earlier one.
std::size_t effectsInForce(const ProductionScript& script)
{
    const std::vector<bool> last = inForce(script.effects);
    return static_cast<std::size_t>(std::count(last.begin(), last.end(), true));
}

// A start's first load as a check makes it: everything loads, against the largest picture any
// GL takes, since there is no GL here to ask.
LoadRequest checkRequest(const RunOptions& options)
{
    LoadRequest request;
    request.useArchive = archiveAvailable();
    request.fromNothing = true;
    request.largestTextureSide = pictureSideCap;
    request.limits = resourceLimits(options);
    request.report = [](const LoadError& error) { reportLine(error.text); };
    return request;
}

// The files' warnings, then the script's pitfalls by line, one line each; how many there were.
std::size_t reportWarnings(const std::vector<std::string>& fileWarnings, const ProductionScript& script)
{
    for (const std::string& warning : fileWarnings) {
        reportLine("warning: " + warning);
    }
    const std::vector<ScriptWarning> warnings = scriptWarnings(script);
    for (const ScriptWarning& warning : warnings) {
        reportLine("Line " + std::to_string(warning.line) + ": warning: " + warning.text);
    }
    return fileWarnings.size() + warnings.size();
}

} // namespace

int checkProduction(const RunOptions& options)
{
    // Decoders' messages go to stderr only: a check opens no window.
    const platform::QuietMessages quiet;
    LoadRequest request = checkRequest(options);
    request.loadingPicture = checkLoadingPicture(request);
    PreparedLoad prepared;
    if (!checkStep("'script.txt'", [&] { return planLoad(request, prepared); })) {
        return ExitFailed;
    }
    const ProductionScript& script = prepared.script;
    const Production declared = assembleProduction(script, declareResources(script), {0, 0});
    DataSource source(request.useArchive, prepared.plannedFiles);
    std::vector<std::string> fileWarnings;
    const bool loadingPictureGood = request.loadingPicture.has_value();
    const bool filesGood =
        checkFiles({script, declared, request, prepared, source, fileWarnings}) && loadingPictureGood;
    const std::size_t warnings = reportWarnings(fileWarnings, script);
    if (!filesGood) {
        return ExitFailed;
    }
    if (options.strict && warnings > 0) {
        reportLine(counted(warnings, "warning") + ", which --strict counts as errors");
        return ExitFailed;
    }
    std::printf("OK: %s, %s, %s\n", counted(declared.textures.size(), "texture").c_str(),
                counted(declared.models.size(), "model").c_str(),
                counted(effectsInForce(script), "effect").c_str());
    return ExitPlayed;
}
