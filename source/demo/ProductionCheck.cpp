/*
 * Checks a production without a window or sound: it reads and parses script.txt, checks the
 * resource budget, then reads and decodes each texture, model and music file that the script's
 * in-force declarations name. Each problem goes to stderr as one line. checkProduction stops at
 * the first stage that fails, in the order reading, parsing, budget, files, and returns 1. Within
 * the file stage every file is still tried. When all stages pass it prints the counts and returns
 * 0.
 */
#include "demo/ProductionCheck.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "demo/LoadStep.h"
#include "demo/ProductionReading.h"
#include "demo/ResourceBudget.h"
#include "media/DataSource.h"
#include "media/Model.h"
#include "media/MusicPlayer.h"
#include "media/PictureDecoder.h"
#include "media/Texture.h"
#include "platform/GLSurface.h"
#include "script/ScriptError.h"
#include "script/ScriptParser.h"

namespace {

void reportLine(const std::string& line)
{
    // Problems go only to stderr, so stdout carries nothing but the "OK" summary.
    std::fprintf(stderr, "%s\n", line.c_str());
}

bool readScript(std::string& scriptText)
{
    std::string reason;
    // The second argument is the archive flag, as in readChecked, so the script is always read
    // from the directory tree.
    const auto script = readDataFile("script.txt", false, &reason);
    if (!script) {
        reportLine("Cannot read 'script.txt': " + reason);
        return false;
    }
    // The text is copied by the file's size, so no terminating byte is needed in the data.
    scriptText.assign(reinterpret_cast<const char*>(script->data()), script->size);
    return true;
}

bool parseScript(const std::string& scriptText, ProductionScript& script)
{
    try {
        // A bad script throws ScriptError; catching it here turns the throw into a reported line
        // and a false result.
        ScriptParser().parse(scriptText, script);
    } catch (const ScriptError& error) {
        reportLine(error.what());
        return false;
    }
    return true;
}

// what names the file's role, for example "texture 'logo'".
std::optional<DataFile> readChecked(const std::string& what, const std::string& path, bool useArchive)
{
    std::string reason;
    std::optional<DataFile> data = readDataFile(path, useArchive, &reason);
    if (!data) {
        // The empty optional still goes back after the report, so callers only test it and add no
        // message of their own.
        reportLine("Cannot read " + what + " from '" + path + "': " + reason);
    }
    return data;
}

// Decoded as a load would decode it, so that OK means the production loads.
bool musicDecodes(const std::string& path, bool useArchive)
{
    const auto data = readChecked("music", path, useArchive);
    if (!data) {
        return false;
    }
    MusicPlayer player;
    // This is set before open, the same order ReloadStaging::openTune uses for a demo on the
    // offline clock.
    player.useOfflineClock();
    if (!player.open(data->data(), isStreamName(path), data->size)) {
        reportLine("Cannot play the music '" + path + "': " + player.openError());
        return false;
    }
    return true;
}

// There is no GL here to ask, so the side is checked against the cap the GL would meet first.
bool pictureDecodes(const std::string& name, const std::string& path, bool useArchive)
{
    const auto data = readChecked("texture '" + name + "'", path, useArchive);
    // A failed read short-circuits the decode. Of the decode only its success counts, and the
    // picture is thrown away.
    return data && Texture(name, path).decode(data->data(), data->size, pictureSideCap).has_value();
}

// The declaration in force for each name, in name order: what a load would use.
template <typename Declaration>
std::map<std::string, const Declaration*> latestByName(const std::vector<Declaration>& declarations)
{
    std::map<std::string, const Declaration*> latest;
    // Only declarations that inForce marks enter the map, so a redeclared name is checked once,
    // with its later file. For example, graphics a(x.png), b(b.png), a(y.png) give {a→y.png,
    // b→b.png}.
    const std::vector<bool> last = inForce(declarations);
    for (std::size_t i = 0; i < declarations.size(); ++i) {
        if (last[i]) {
            latest.emplace(declarations[i].name, &declarations[i]);
        }
    }
    return latest;
}

template <typename Step>
bool checkStep(const std::string& what, Step&& step)
{
    // runLoadStep runs the step under this description, and anything it reports goes through
    // reportLine.
    return runLoadStep(what, std::forward<Step>(step), reportLine);
}

// Reports every file that cannot be read or decoded, not just the first.
bool checkFiles(const ProductionScript& script)
{
    // Archive availability is asked once and used for both textures and music.
    const bool useArchive = archiveAvailable();
    bool allReadable = true;
    for (const auto& [name, graphic] : latestByName(script.graphics)) {
        // &= does not short-circuit, so a failing texture does not stop the remaining checks.
        allReadable &= checkStep("texture '" + name + "' from '" + graphic->file + "'",
                                 [&] { return pictureDecodes(name, graphic->file, useArchive); });
    }
    // The 3DS reader always opens model files from the directory tree.
    for (const auto& [name, model] : latestByName(script.models)) {
        allReadable &= checkStep("model '" + name + "' from '" + model->file + "'", [&] {
            // The model is loaded against an empty TextureLibrary, because no textures are made
            // during a check.
            return readChecked("model '" + name + "'", model->file, false) &&
                   Model(name, model->file, model->texturesPath).load(TextureLibrary());
        });
    }
    const std::string& music = script.settings.music;
    if (music.empty()) {
        // A missing music name is only a notice: allReadable stays as it is.
        reportLine("No music named: the demo runs on a silent clock.");
    } else {
        allReadable &= checkStep("music '" + music + "'", [&] { return musicDecodes(music, useArchive); });
    }
    return allReadable;
}

} // namespace

int checkProduction(const RunOptions& options)
{
    std::string scriptText;
    if (!readScript(scriptText)) {
        return 1;
    }
    ProductionScript script;
    // || short-circuits, so the budget is checked only on a parsed script and files only once the
    // budget passes.
    if (!checkStep("'script.txt'", [&] { return parseScript(scriptText, script); }) ||
        !checkResourceBudget(script, options) || !checkFiles(script)) {
        return 1;
    }
    // Counts are of names in force, so a name declared twice counts once.
    std::printf("OK: %zu textures, %zu models, %zu effects\n", latestByName(script.graphics).size(),
                latestByName(script.models).size(), latestByName(script.effects).size());
    return 0;
}
