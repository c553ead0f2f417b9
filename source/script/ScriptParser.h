#pragma once

#include <string>
#include <utility>

#include "script/EffectTypes.h"
#include "script/ProductionScript.h"

// Reads script.txt into plain declarations: settings, graphics, models and effects.
class ScriptParser {
public:
    // Effect declarations are read as the types of the table; a keyword it lacks is unknown.
    explicit ScriptParser(EffectTypeTable types) : types(std::move(types)) {}

    // Throws ScriptError on the first error; script then holds what was read before it
    // (settings key by key, resources and effects whose block closed).
    void parse(const std::string& scriptText, ProductionScript& script);
    // The whole script, or ScriptError.
    ProductionScript parse(const std::string& scriptText);

private:
    EffectTypeTable types;
};
