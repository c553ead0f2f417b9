#pragma once

#include <vector>

#include "script/ProductionScript.h"

// What the script allows but most likely does not mean, by line: declarations of unknown types,
// keys given twice, names declared twice, capturing effects that overlap, bitmaps behind the
// eye, effects that can never show, textures nothing uses.
std::vector<ScriptWarning> scriptWarnings(const ProductionScript& script);
