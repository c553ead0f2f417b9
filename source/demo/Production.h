#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "effects/Effect.h"
#include "effects/Stage.h"
#include "media/Model.h"
#include "media/Texture.h"
#include "script/ProductionScript.h"

// What one reading of the script made: its settings, textures, models and effects, with the
// declarations they came from, so that a reload can tell what changed.
struct Production {
    std::string title;
    std::string musicFile;
    std::int32_t length = 0;
    std::int32_t start = 0;
    TextureLibrary textures;
    ModelLibrary models;
    EffectMap effects;

    ProductionScript script;
    // What each declaration made, in the script's order.
    std::vector<Texture*> declaredTextures;
    std::vector<Model*> declaredModels;
    std::vector<Effect*> declaredEffects;
    // The window's size when the effects were made; effects that draw over the whole window
    // keep it.
    WindowSize builtFor{0, 0};
};
