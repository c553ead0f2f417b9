/*
 * Builds each shader effect of the script the way a load does, inside a hidden 64 by 64 GL window
 * that is made only when there is at least one shader. checkShader checks the declaration's file
 * and blend values, then reads the file and builds it, turning each failure into one line of text.
 * checkShaders reports every non-empty text and returns false if there was any.
 */
#include "demo/tools/ShaderCheck.h"

#include <optional>
#include <variant>
#include <vector>

#include "demo/load/ShaderFiles.h"
#include "effects/ShaderStandardEffect.h"
#include "media/DataSource.h"
#include "media/GLWindow.h"
#include "script/ProductionScript.h"

namespace {

// The error's text, empty when the shader builds.
std::string checkShader(const EffectDeclaration& shader, bool useArchive)
{
    const std::string& file = shader.values.text("file");
    // A declaration problem is reported against the line of the effect's closing brace, before any
    // file is read.
    if (std::string problem = shaderDeclarationProblem(file, shader.values.text("blend")); !problem.empty()) {
        return "Line " + std::to_string(shader.closingBraceLine) + ": " + problem;
    }
    std::string reason;
    const std::optional<DataFile> data = readDataFile(file, useArchive, &reason);
    if (!data) {
        return "Cannot read shader from '" + file + "': " + reason;
    }
    auto built = buildShader(file, std::string(reinterpret_cast<const char*>(data->data()), data->size),
                             shader.values.uniforms());
    // The build result holds either the built shader or an error string; only the string case
    // counts as a failure.
    const std::string* error = std::get_if<std::string>(&built);
    return error != nullptr ? *error : std::string();
}

} // namespace

bool checkShaders(const ProductionScript& script, bool useArchive, const std::function<void(const std::string&)>& report)
{
    const std::vector<const EffectDeclaration*> shaders = shaderDeclarations(script);
    if (shaders.empty()) {
        return true;
    }
    // The window has to exist before any checkShader call, since the builds happen in its GL
    // context.
    GLWindow window;
    window.hidden = true;
    window.width = 64;
    window.height = 64;
    if (!window.create()) {
        report("Cannot make a GL context to build the shaders in");
        return false;
    }
    bool allBuild = true;
    for (const EffectDeclaration* shader : shaders) {
        const std::string error = checkShader(*shader, useArchive);
        if (!error.empty()) {
            report(error);
            allBuild = false;
        }
    }
    // The window is destroyed only after every shader has been built and reported.
    window.destroy();
    return allBuild;
}
