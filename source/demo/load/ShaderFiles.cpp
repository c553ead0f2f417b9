/*
 * Finds the shader effects of a production. In a script, these are the declarations inForce marks
 * whose type is the shader effect's, together with the distinct files they name. Among made
 * effects, they are those that are ShaderStandardEffect at run time. loadShaderFile reads an
 * effect's file from a DataSource and hands the text to the effect, returning either a read error
 * or whatever useSource returns.
 */
#include "demo/load/ShaderFiles.h"

#include <algorithm>
#include <optional>

#include "effects/ShaderStandardEffect.h"
#include "media/DataSource.h"
#include "script/ProductionScript.h"

std::vector<const EffectDeclaration*> shaderDeclarations(const ProductionScript& script)
{
    std::vector<const EffectDeclaration*> shaders;
    const std::vector<bool> last = inForce(script.effects);
    for (std::size_t i = 0; i < script.effects.size(); ++i) {
        // The type is matched by the address of the shader descriptor's type object.
        if (last[i] && script.effects[i].type == &ShaderStandardEffect::descriptor.type) {
            shaders.push_back(&script.effects[i]);
        }
    }
    return shaders;
}

std::vector<std::string> shaderFiles(const ProductionScript& script)
{
    std::vector<std::string> files;
    for (const EffectDeclaration* shader : shaderDeclarations(script)) {
        const std::string& file = shader->values.text("file");
        // A declaration without a file fails when its effect is made; there is nothing to watch.
        if (!file.empty() && std::find(files.begin(), files.end(), file) == files.end()) {
            files.push_back(file);
        }
    }
    return files;
}

std::vector<ShaderStandardEffect*> shaderEffects(const EffectMap& effects)
{
    std::vector<ShaderStandardEffect*> shaders;
    for (const auto& [name, effect] : effects) {
        // Effects that are not shaders give null here and are skipped, whatever their name in the
        // map.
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
    // The file's bytes are passed as text of their exact size.
    return effect.useSource(std::string(reinterpret_cast<const char*>(data->data()), data->size));
}
