#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "script/DeclaredValues.h"
#include "script/MusicalTime.h"

struct EffectType;

// What script.txt declares, as plain values: no GL, no resources, no effect objects.
struct ScriptSettings {
    std::string title;
    std::string music;
    std::int32_t length = 0;
    std::int32_t start = 0;
    // bpm and rowsPerBeat: beat and row times, the overlay's bar:beat:row, tracks' rows.
    MusicalTime tempo;
};

// Lines are those of the section's keyword, for messages.
struct GraphicDeclaration {
    std::string name;
    std::string file;
    int line = 0;
};

struct ModelDeclaration {
    std::string name;
    std::string file;
    std::string texturesPath;
    int line = 0;
};

// One effect that is switched on. Texture and model names in its values refer to the
// graphic and model declarations in force where it closed.
struct EffectDeclaration {
    const EffectType* type = nullptr;
    std::string name;
    std::int32_t begin = 0;
    std::int32_t end = 0;
    std::int32_t layer = 0;
    DeclaredValues values;
    int closingBraceLine = 0;
    int line = 0;
};

// Something the script may say but most likely does not mean; --check reports it.
struct ScriptWarning {
    int line = 0;
    std::string text;

    bool operator==(const ScriptWarning&) const = default;
};

// Declarations in script order; a later declaration under a known name replaces the earlier
// one for everything declared after it.
struct ProductionScript {
    ScriptSettings settings;
    std::vector<GraphicDeclaration> graphics;
    std::vector<ModelDeclaration> models;
    std::vector<EffectDeclaration> effects;
    // What only the reading sees: declarations of unknown types, keys given twice.
    std::vector<ScriptWarning> readingWarnings;
};

// Which declarations are in force: the last under each name, as a load files them. The result
// holds one flag per declaration.
template <typename Declaration>
std::vector<bool> inForce(const std::vector<Declaration>& declarations)
{
    std::vector<bool> last(declarations.size(), false);
    std::unordered_set<std::string> seen;
    for (std::size_t i = declarations.size(); i-- > 0;) {
        last[i] = seen.insert(declarations[i].name).second;
    }
    return last;
}
