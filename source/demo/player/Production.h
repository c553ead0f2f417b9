#pragma once

#include <cstdint>
#include <map>
#include <memory>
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

// One object per declaration of a script, in its order.
struct DeclaredObjects {
    std::vector<std::unique_ptr<Texture>> textures;
    std::vector<std::unique_ptr<Model>> models;
    std::vector<std::unique_ptr<Effect>> effects;
};

// Hands new textures of one file the picture of the first of them: a file declared under many
// names is read, decoded and uploaded once.
class PictureSharing {
public:
    void share(Texture& texture);

private:
    std::map<std::string, const Texture*> firstOfFile;
};

// A texture and a model, not loaded yet, for each of the script's declarations; no effects.
DeclaredObjects declareResources(const ProductionScript& script);

// The production a script and its objects make: the objects are filed under their names in
// script order, so the last declaration of a name is the one found by it, while the earlier
// objects stay alive for the effects that point at them.
Production assembleProduction(ProductionScript script, DeclaredObjects objects, WindowSize builtFor);
