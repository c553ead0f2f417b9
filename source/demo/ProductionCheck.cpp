#include "demo/ProductionCheck.h"

#include <cstdio>
#include <memory>
#include <string>

#include "demo/DemoSystem.h"
#include "media/DataSource.h"
#include "media/GLWindow.h"
#include "platform/GLSurface.h"
#include "script/ScriptError.h"
#include "script/ScriptParser.h"

namespace {

void reportLine(const std::string& line)
{
    std::fprintf(stderr, "%s\n", line.c_str());
}

bool readScript(std::string& scriptText)
{
    std::string reason;
    const auto script = readDataFile("script.txt", false, &reason);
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
        ScriptParser().parse(scriptText, script);
    } catch (const ScriptError& error) {
        reportLine(error.what());
        return false;
    }
    return true;
}

// what names the file's role, for example "texture 'logo'".
bool checkFile(const std::string& what, const std::string& path, bool useArchive)
{
    std::string reason;
    if (readDataFile(path, useArchive, &reason)) {
        return true;
    }
    reportLine("Cannot read " + what + " from '" + path + "': " + reason);
    return false;
}

// The declaration in force for each name, in name order: what a load would use.
template <typename Declaration>
std::map<std::string, const Declaration*> latestByName(const std::vector<Declaration>& declarations)
{
    std::map<std::string, const Declaration*> latest;
    for (const Declaration& declaration : declarations) {
        latest[declaration.name] = &declaration;
    }
    return latest;
}

// Reports every unreadable file, not just the first.
bool checkFiles(const ProductionScript& script)
{
    const bool useArchive = archiveAvailable();
    bool allReadable = true;
    for (const auto& [name, graphic] : latestByName(script.graphics)) {
        allReadable &= checkFile("texture '" + name + "'", graphic->file, useArchive);
    }
    // The 3DS reader always opens model files from the directory tree.
    for (const auto& [name, model] : latestByName(script.models)) {
        allReadable &= checkFile("model '" + name + "'", model->file, false);
    }
    if (script.settings.music.empty()) {
        reportLine("No music named: the demo runs on a silent clock.");
    } else {
        allReadable &= checkFile("music", script.settings.music, useArchive);
    }
    return allReadable;
}

} // namespace

int checkProduction(const RunOptions&)
{
    std::string scriptText;
    if (!readScript(scriptText)) {
        return 1;
    }
    ProductionScript script;
    if (!parseScript(scriptText, script) || !checkFiles(script)) {
        return 1;
    }
    std::printf("OK: %zu textures, %zu models, %zu effects\n", latestByName(script.graphics).size(),
                latestByName(script.models).size(), latestByName(script.effects).size());
    return 0;
}
