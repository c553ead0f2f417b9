#pragma once

#include <string>

#include "script/ProductionScript.h"

// Reads script.txt into plain declarations: settings, graphics, models and effects.
class ScriptParser {
public:
    // Throws ScriptError on the first error; script then holds what was read before it
    // (settings key by key, resources and effects whose block closed).
    void parse(const std::string& scriptText, ProductionScript& script);
    // The whole script, or ScriptError.
    ProductionScript parse(const std::string& scriptText);
};
