#pragma once

#include <string>
#include <vector>

#include "script/Curve.h"

class ScriptTokenizer;

// A value a script gives one of a shader's own uniforms: one curve or constant per component.
struct UniformSetting {
    std::string name;
    std::vector<Param> components;
    // The line of the key, for the error when the shader has no such uniform.
    int line = 0;

    // The line is where it was written, not what it sets.
    bool operator==(const UniformSetting& other) const
    {
        return name == other.name && components == other.components;
    }
};

// "= 0.5", "= curve ( ... ) { ... }" or "= ( 1, curve ( ... ) { ... }, 0 )", the cursor just
// behind the name.
UniformSetting readUniformSetting(ScriptTokenizer& tokenizer, std::string name);
