/*
 * Answers an effect's value lookups by key, forwarding each one to the declaration's values.
 * Texture and model references become entries of the resources spans, indexed by their declaration
 * number. Every parameter passes through bound to attach the named track, whether read alone or
 * inside a uniform. The object keeps references to the declaration and the resources, so both must
 * outlive it.
 */
#include "effects/EffectValues.h"

#include "script/ProductionScript.h"
#include "script/ScriptError.h"
#include "script/SyncTrack.h"

EffectValues::EffectValues(const EffectDeclaration& declaration, const DeclaredResources& resources,
                           TrackLibrary* tracks)
    : declaration(declaration), resources(resources), tracks(tracks)
{
}

std::int32_t EffectValues::integer(std::string_view key) const
{
    return declaration.values.integer(key);
}

float EffectValues::real(std::string_view key) const
{
    return declaration.values.real(key);
}

bool EffectValues::flag(std::string_view key) const
{
    return declaration.values.flag(key);
}

const Color& EffectValues::color(std::string_view key) const
{
    return declaration.values.color(key);
}

Param EffectValues::param(std::string_view key) const
{
    return bound(declaration.values.param(key));
}

const std::vector<std::string>& EffectValues::frames(std::string_view key) const
{
    return declaration.values.frames(key);
}

const std::string& EffectValues::text(std::string_view key) const
{
    return declaration.values.text(key);
}

std::vector<UniformSetting> EffectValues::uniforms() const
{
    // A local copy, so each component can be bound without changing the declaration's own values.
    std::vector<UniformSetting> settings = declaration.values.uniforms();
    for (UniformSetting& setting : settings) {
        for (Param& component : setting.components) {
            component = bound(component);
        }
    }
    return settings;
}

Texture* EffectValues::texture(std::string_view key) const
{
    return texture(declaration.values.texture(key));
}

Model* EffectValues::model(std::string_view key) const
{
    // The reference's declaration number indexes resources.models, which holds one entry per model
    // declaration in declaration order.
    return resources.models[declaration.values.model(key).declaration];
}

const ResourceReference& EffectValues::channel(std::string_view key) const
{
    return declaration.values.channel(key);
}

Texture* EffectValues::texture(const ResourceReference& reference) const
{
    return resources.textures[reference.declaration];
}

void EffectValues::fail(const std::string& problem) const
{
    throw ScriptError(declaration.closingBraceLine, problem);
}

// A track's parameter reads the run's track of its name, which lives as long as the run.
Param EffectValues::bound(Param param) const
{
    // With no track name, or with no TrackLibrary given, the Param comes back unchanged and its
    // source is left as it was.
    if (!param.track.empty() && tracks != nullptr) {
        param.source = &tracks->track(param.track);
    }
    return param;
}
