#include "demo/tools/ProductionCheck.h"
#include "demo/player/ExitCodes.h"

#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "demo/load/LoadStep.h"
#include "demo/load/ProductionReading.h"
#include "demo/tools/ShaderCheck.h"
#include "demo/load/TrackFiles.h"
#include "demo/load/ResourceBudget.h"
#include "effects/EffectDescriptors.h"
#include "media/DataSource.h"
#include "media/Model.h"
#include "media/MusicPlayer.h"
#include "media/PictureDecoder.h"
#include "media/Texture.h"
#include "platform/IsolatedDecoding.h"
#include "platform/MessageBox.h"
#include "platform/OggPages.h"
#include "platform/Tune.h"
#include "script/EffectTypes.h"
#include "script/ScriptError.h"
#include "script/ScriptParser.h"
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

bool readScript(std::string& scriptText)
{
    std::string reason;
    const auto script = readDataFile(ScriptFileName, false, &reason);
    if (!script) {
        reportLine("Cannot read 'script.txt': " + reason);
        return false;
    }
    scriptText.assign(reinterpret_cast<const char*>(script->data()), script->size);
    return true;
}

bool parseScript(const std::string& scriptText, ProductionScript& script)
{
    try {
        ScriptParser(effectTypes()).parse(scriptText, script);
    } catch (const ScriptError& error) {
        reportLine(error.what());
        return false;
    }
    return true;
}

// What every check of the production's files works from.
struct CheckContext {
    const ProductionScript& script;
    bool useArchive;
    // What a run would meet without failing, for the warnings.
    std::vector<std::string>& warnings;
};

// what names the file's role, for example "texture 'logo'".
std::optional<DataFile> readChecked(const std::string& what, const std::string& path, bool useArchive)
{
    std::string reason;
    std::optional<DataFile> data = readDataFile(path, useArchive, &reason);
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

// There is no GL here to ask, so the side is checked against the cap the GL would meet first.
// The texture's own message names what is wrong; the line after it names the picture.
bool pictureDecodes(const std::string& what, const std::string& path, bool useArchive)
{
    return checkStep(what + " from '" + path + "'", [&] {
        const auto data = readChecked(what, path, useArchive);
        if (!data) {
            return false;
        }
        if (!Texture(what, path).decode(data->data(), data->size, pictureSideCap)) {
            reportLine("Cannot use " + what + " from '" + path + "'");
            return false;
        }
        return true;
    });
}

// The declaration in force for each name, in name order: what a load would use.
template <typename Declaration>
std::map<std::string, const Declaration*> latestByName(const std::vector<Declaration>& declarations)
{
    std::map<std::string, const Declaration*> latest;
    const std::vector<bool> last = inForce(declarations);
    for (std::size_t i = 0; i < declarations.size(); ++i) {
        if (last[i]) {
            latest.emplace(declarations[i].name, &declarations[i]);
        }
    }
    return latest;
}

bool checkLoadingPicture(const CheckContext& context)
{
    return pictureDecodes("the loading picture", LoadingPictureFile, context.useArchive);
}

bool checkTextures(const CheckContext& context)
{
    bool allDecode = true;
    for (const auto& [name, graphic] : latestByName(context.script.graphics)) {
        allDecode &= pictureDecodes("texture '" + name + "'", graphic->file, context.useArchive);
    }
    return allDecode;
}

// The 3DS reader always opens model files from the directory tree.
bool checkModels(const CheckContext& context)
{
    bool allRead = true;
    for (const auto& entry : latestByName(context.script.models)) {
        const std::string& name = entry.first;
        const ModelDeclaration* model = entry.second;
        allRead &= checkStep("model '" + name + "' from '" + model->file + "'", [&] {
            return readChecked("model '" + name + "'", model->file, false) &&
                   Model(name, model->file, model->texturesPath).load(TextureLibrary());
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
    const auto data = readChecked("music", path, context.useArchive);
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
        return readDataFile(path, context.useArchive, reason);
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
bool checkFiles(const ProductionScript& script, std::vector<std::string>& warnings)
{
    const CheckContext context{script, archiveAvailable(), warnings};
    bool allGood = true;
    allGood &= checkLoadingPicture(context);
    allGood &= checkTextures(context);
    allGood &= checkModels(context);
    allGood &= checkMusic(context);
    allGood &= checkShaders(script, context.useArchive, reportLine);
    allGood &= checkTracks(context);
    return allGood;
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
    std::string scriptText;
    if (!readScript(scriptText)) {
        return ExitFailed;
    }
    ProductionScript script;
    if (!checkStep("'script.txt'", [&] { return parseScript(scriptText, script); }) ||
        !checkResourceBudget(script, options)) {
        return ExitFailed;
    }
    // Decoders' messages go to stderr only: a check opens no window.
    const platform::QuietMessages quiet;
    std::vector<std::string> fileWarnings;
    const bool filesGood = checkFiles(script, fileWarnings);
    const std::size_t warnings = reportWarnings(fileWarnings, script);
    if (!filesGood) {
        return ExitFailed;
    }
    if (options.strict && warnings > 0) {
        reportLine(counted(warnings, "warning") + ", which --strict counts as errors");
        return ExitFailed;
    }
    std::printf("OK: %s, %s, %s\n", counted(latestByName(script.graphics).size(), "texture").c_str(),
                counted(latestByName(script.models).size(), "model").c_str(),
                counted(latestByName(script.effects).size(), "effect").c_str());
    return ExitPlayed;
}
