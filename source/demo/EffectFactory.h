#pragma once

#include <memory>
#include <span>

#include "effects/Effect.h"
#include "script/ProductionScript.h"

class Model;
class Stage;
class Texture;

// The resources a script's names stand for, one per graphic and per model declaration, in
// declaration order.
struct DeclaredResources {
    std::span<Texture* const> textures;
    std::span<Model* const> models;
};

// The effect a declaration describes, playing on stage. Effects that draw from the random
// generator do so here, so declarations must be built in script order.
std::unique_ptr<Effect> buildEffect(const EffectDeclaration& declaration, Stage& stage,
                                    const DeclaredResources& resources);
