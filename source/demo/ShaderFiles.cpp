/*
 * Helpers for shader_standard effects: checking a declaration's file and blend, finding the shader
 * effects in a map, and reading a shader's file into its effect.
 */
#include "demo/ShaderFiles.h"

#include <optional>

#include "effects/ShaderStandardEffect.h"
#include "media/DataSource.h"

std::string shaderDeclarationProblem(const std::string& file, const std::string& blend)
{
    if (file.empty()) {
        return "shader_standard needs a file";
    }
    if (!shaderBlendNamed(blend)) {
        return "blend must be none, alpha, add or multiply, not '" + blend + "'";
    }
    // An empty string means the declaration has no problem.
    return {};
}

std::vector<ShaderStandardEffect*> shaderEffects(const EffectMap& effects)
{
    std::vector<ShaderStandardEffect*> shaders;
    for (const auto& [name, effect] : effects) {
        // The dynamic_cast keeps only entries that are ShaderStandardEffects.
        if (auto* shader = dynamic_cast<ShaderStandardEffect*>(effect)) {
            shaders.push_back(shader);
        }
    }
    return shaders;
}

std::string loadShaderFile(ShaderStandardEffect& effect, DataSource& source)
{
    std::string reason;
    const std::optional<DataFile> data = source.read(effect.settings.file, &reason);
    if (!data) {
        return "Cannot read the shader '" + effect.settings.file + "': " + reason;
    }
    // useSource's message is passed on unchanged: buildShaderOf treats an empty one as success.
    return effect.useSource(std::string(reinterpret_cast<const char*>(data->data()), data->size));
}
