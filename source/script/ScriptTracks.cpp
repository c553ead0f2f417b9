/*
 * Walks every effect declaration and gathers the sync tracks read by its param-kind keys and its
 * shader uniform components. Each track name is kept once, with the line where it is first seen,
 * in the order effects, keys and then uniforms are visited.
 */
#include "script/ScriptTracks.h"

#include <algorithm>

#include "script/EffectTypes.h"

namespace {

void noteTrack(const Param& param, int line, std::vector<TrackUse>& uses)
{
    if (param.track.empty()) {
        return;
    }
    // A linear search keeps the first recorded line; later uses of the same track add nothing.
    const bool known = std::any_of(uses.begin(), uses.end(), [&](const TrackUse& use) { return use.name == param.track; });
    if (!known) {
        uses.push_back({param.track, line});
    }
}

} // namespace

std::vector<TrackUse> tracksUsed(const ProductionScript& script)
{
    std::vector<TrackUse> uses;
    for (const EffectDeclaration& effect : script.effects) {
        for (const KeySpec& spec : effect.type->keys) {
            if (spec.kind == ValueKind::Param) {
                noteTrack(effect.values.param(spec.key), effect.values.keyLine(spec.key), uses);
            }
        }
        for (const UniformSetting& uniform : effect.values.uniforms()) {
            for (const Param& component : uniform.components) {
                noteTrack(component, uniform.line, uses);
            }
        }
    }
    return uses;
}
