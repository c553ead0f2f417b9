#pragma once

#include <string>

class DemoSystem;

// Reads script.txt into the demo: settings, textures, models and the effect timeline.
class ScriptParser {
public:
    // Throws ScriptError on the first error.
    void parse(const std::string& scriptText, DemoSystem& target);
};
