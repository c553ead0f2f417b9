#include "demo/ProductionCheck.h"

#include <cstdio>
#include <memory>
#include <string>

#include "demo/DataSource.h"
#include "demo/DemoSystem.h"
#include "platform/GLSurface.h"
#include "script/ScriptError.h"
#include "script/ScriptParser.h"
#include "shell/GLWindow.h"

namespace {

constexpr int checkWidth = 1024;
constexpr int checkHeight = 768;

void reportLine(const std::string& line)
{
    std::fprintf(stderr, "%s\n", line.c_str());
}

// Offscreen effects make their capture textures while the script is read.
std::unique_ptr<platform::GLSurface> createHiddenContext()
{
    platform::SurfaceOptions surfaceOptions;
    surfaceOptions.title = "demoplayer --check";
    surfaceOptions.width = checkWidth;
    surfaceOptions.height = checkHeight;
    surfaceOptions.hidden = true;
    std::string error;
    auto surface = platform::GLSurface::create(surfaceOptions, &error);
    if (!surface) {
        reportLine("Cannot create an offscreen GL context: " + error);
    }
    return surface;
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

bool parseScript(const std::string& scriptText, DemoSystem& demo)
{
    try {
        ScriptParser().parse(scriptText, demo);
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

// Reports every unreadable file, not just the first.
bool checkFiles(const DemoSystem& demo)
{
    const bool useArchive = archiveAvailable();
    bool allReadable = true;
    for (const auto& [name, texture] : demo.textures) {
        allReadable &= checkFile("texture '" + name + "'", texture->file, useArchive);
    }
    // The 3DS reader always opens model files from the directory tree.
    for (const auto& [name, model] : demo.models) {
        allReadable &= checkFile("model '" + name + "'", model->file, false);
    }
    allReadable &= checkFile("music", demo.musicFile, useArchive);
    return allReadable;
}

} // namespace

int checkProduction(const RunOptions& options)
{
    std::string scriptText;
    if (!readScript(scriptText)) {
        return 1;
    }
    // Declared before the demo so that effects release their GL objects while it is current.
    const auto surface = createHiddenContext();
    if (!surface) {
        return 1;
    }
    DemoSystem demo(options);
    demo.window->width = checkWidth;
    demo.window->height = checkHeight;
    if (!parseScript(scriptText, demo) || !checkFiles(demo)) {
        return 1;
    }
    std::printf("OK: %zu textures, %zu models, %zu effects\n", demo.textures.size(), demo.models.size(),
                demo.effects.size());
    return 0;
}
