/*
 * Makes one playing effect from a declaration through the descriptor of its type, and reads from
 * that same descriptor whether an effect can be kept over a reload.
 */
#include "demo/player/EffectFactory.h"

#include <utility>

#include "effects/EffectDescriptors.h"
#include "effects/Stage.h"

bool reusableAcrossReload(const EffectDeclaration& declaration)
{
    return !descriptorOf(*declaration.type).carriesState;
}

std::unique_ptr<Effect> buildEffect(const EffectDeclaration& declaration, Stage& stage,
                                    const DeclaredResources& resources)
{
    const EffectDescriptor& descriptor = descriptorOf(*declaration.type);
    EffectHeader header{&stage, declaration.name, declaration.begin, declaration.end, declaration.layer};
    std::unique_ptr<Effect> effect =
        descriptor.make(std::move(header), EffectValues(declaration, resources, stage.syncTracks()));
    // Set after make, so the effect carries its declaration's keyword whatever the descriptor's
    // make assigned to it.
    effect->type = declaration.type->keyword;
    return effect;
}
