#pragma once

#include <memory>

#include "effects/Effect.h"
#include "effects/EffectValues.h"
#include "script/ProductionScript.h"

class Stage;

// The effect a declaration describes, playing on stage, made by its type's descriptor. Effects
// that draw from the random generator do so here, so declarations must be built in script order.
std::unique_ptr<Effect> buildEffect(const EffectDeclaration& declaration, Stage& stage,
                                    const DeclaredResources& resources);

// True when an effect of this type draws only from the time, its values and its resources, so
// that one made earlier draws exactly what a new one would (after being told of a jump in
// time). Types that grow state render by render, or draw from the random generator when made,
// give false: a reload makes those again.
bool reusableAcrossReload(const EffectDeclaration& declaration);
