#pragma once

#include <filesystem>
#include <map>
#include <string>

// The bundled example, and the effects its script enters into the timeline.
inline const std::filesystem::path example = std::filesystem::path(DEMOPLAYER_SOURCE_DIR) / "examples/glasswake";

struct Declaration {
    std::string type;
    std::string name;
    long begin = 0;
    long end = 0;
};

// Effect declarations that enter the timeline: those not switched off by a full stop after
// their block. A later declaration of a name replaces the earlier.
std::map<std::string, Declaration> enteredEffects(const std::string& script);
