#pragma once

#include <string>
#include <vector>

#include "script/ProductionScript.h"

// A sync track the script reads, at the line of its first use.
struct TrackUse {
    std::string name;
    int line = 0;

    bool operator==(const TrackUse&) const = default;
};

// Every track the effects read (type keys and shader uniforms), each once, in script order.
std::vector<TrackUse> tracksUsed(const ProductionScript& script);
