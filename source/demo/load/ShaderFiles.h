#pragma once

#include <string>
#include <vector>

#include "effects/Effect.h"

class DataSource;
class ShaderStandardEffect;
struct EffectDeclaration;
struct ProductionScript;

// The shader declarations in force, in script order.
std::vector<const EffectDeclaration*> shaderDeclarations(const ProductionScript& script);
// Their files, each once.
std::vector<std::string> shaderFiles(const ProductionScript& script);

// The shader effects among effects, in name order.
std::vector<ShaderStandardEffect*> shaderEffects(const EffectMap& effects);

// Reads the effect's file through source and builds its program from it: the error's text, or
// empty when the effect now draws the file.
std::string loadShaderFile(ShaderStandardEffect& effect, DataSource& source);
