#pragma once

#include <string>
#include <vector>

#include "effects/Effect.h"

class DataSource;
class ShaderStandardEffect;

// What is wrong with a shader declaration's file and blend words (the script layer reads them
// as plain text), or empty.
std::string shaderDeclarationProblem(const std::string& file, const std::string& blend);

// The shader effects among effects, in name order.
std::vector<ShaderStandardEffect*> shaderEffects(const EffectMap& effects);

// Reads the effect's file through source and builds its program from it: the error's text, or
// empty when the effect now draws the file.
std::string loadShaderFile(ShaderStandardEffect& effect, DataSource& source);
