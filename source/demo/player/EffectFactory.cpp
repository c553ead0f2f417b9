#include "demo/player/EffectFactory.h"

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "demo/load/ShaderFiles.h"
#include "effects/BitmapBlurEffect.h"
#include "effects/BitmapStandardEffect.h"
#include "effects/BlurMotionEffect.h"
#include "effects/BlurRadialEffect.h"
#include "effects/BlurStandardEffect.h"
#include "effects/DistortionPixelizeEffect.h"
#include "effects/DistortionStandardEffect.h"
#include "effects/DistortionWaterEffect.h"
#include "effects/FadeCrossfadeEffect.h"
#include "effects/FadeStandardEffect.h"
#include "effects/FramebufferClearEffect.h"
#include "effects/ScissorEffect.h"
#include "effects/ShaderStandardEffect.h"
#include "effects/StencilStatusEffect.h"
#include "effects/ViewportEffect.h"
#include "effects/scene/Abstract01Effect.h"
#include "effects/scene/FireEffect.h"
#include "effects/scene/MetaballsEffect.h"
#include "effects/scene/ParticleExpansionEffect.h"
#include "effects/scene/SceneStandardEffect.h"
#include "effects/scene/SequenceEffect.h"
#include "effects/scene/TelevisionEffect.h"
#include "script/EffectTypes.h"
#include "script/ScriptError.h"
#include "script/SyncTrack.h"

namespace {

// A declaration's values with its texture and model names turned into the resources.
class EffectValues {
public:
    EffectValues(const DeclaredValues& values, const DeclaredResources& resources, TrackLibrary* tracks)
        : values(values), resources(resources), tracks(tracks)
    {
    }

    std::int32_t integer(std::string_view key) const { return values.integer(key); }
    float real(std::string_view key) const { return values.real(key); }
    bool flag(std::string_view key) const { return values.flag(key); }
    const Color& color(std::string_view key) const { return values.color(key); }
    Param param(std::string_view key) const { return bound(values.param(key)); }
    const std::vector<std::string>& frames(std::string_view key) const { return values.frames(key); }
    const std::string& text(std::string_view key) const { return values.text(key); }
    std::vector<UniformSetting> uniforms() const
    {
        std::vector<UniformSetting> settings = values.uniforms();
        for (UniformSetting& setting : settings) {
            for (Param& component : setting.components) {
                component = bound(component);
            }
        }
        return settings;
    }
    ShaderChannel channel(std::string_view key) const
    {
        const ResourceReference& reference = values.channel(key);
        if (reference.name.empty()) {
            return {};
        }
        if (reference.name == ScreenChannel) {
            return {nullptr, true};
        }
        return {resources.textures[reference.declaration], false};
    }
    Texture* texture(std::string_view key) const { return resources.textures[values.texture(key).declaration]; }
    Model* model(std::string_view key) const { return resources.models[values.model(key).declaration]; }

private:
    // A track's parameter reads the run's track of its name, which lives as long as the run.
    Param bound(Param param) const
    {
        if (!param.track.empty() && tracks != nullptr) {
            param.source = &tracks->track(param.track);
        }
        return param;
    }

    const DeclaredValues& values;
    const DeclaredResources& resources;
    TrackLibrary* tracks;
};

template <typename EffectClass, typename... Values>
std::unique_ptr<Effect> make(EffectHeader& header, Values&&... values)
{
    return std::make_unique<EffectClass>(std::move(header), std::forward<Values>(values)...);
}

ShaderSettings shaderSettings(const EffectValues& v, int closingBraceLine)
{
    if (std::string problem = shaderDeclarationProblem(v.text("file"), v.text("blend")); !problem.empty()) {
        throw ScriptError(closingBraceLine, problem);
    }
    ShaderSettings settings;
    settings.file = v.text("file");
    const std::string_view channelKeys[ShaderChannelCount] = {"channel0", "channel1", "channel2", "channel3"};
    for (std::size_t index = 0; index < ShaderChannelCount; ++index) {
        settings.channels[index] = v.channel(channelKeys[index]);
    }
    settings.blend = shaderBlendNamed(v.text("blend")).value_or(ShaderBlend::None);
    settings.uniforms = v.uniforms();
    return settings;
}

// No default: -Wswitch names a kind without a constructor.
std::unique_ptr<Effect> construct(EffectKind kind, EffectHeader header, const EffectValues& v, int closingBraceLine)
{
    switch (kind) {
    case EffectKind::FramebufferClear:
        return make<FramebufferClearEffect>(header, v.flag("clearColor"), v.flag("clearStencil"), v.flag("clearDepth"),
                                            v.color("colorValue"), v.integer("stencilValue"),
                                            static_cast<float>(v.integer("depthValue")));
    case EffectKind::FadeStandard:
        return make<FadeStandardEffect>(header, v.color("fadeColor"), v.param("alpha"));
    case EffectKind::FadeCrossfade:
        return make<FadeCrossfadeEffect>(header, v.integer("textureSizeX"), v.integer("textureSizeY"),
                                         v.param("alpha"));
    case EffectKind::DistortionStandard:
        return make<DistortionStandardEffect>(header, v.integer("textureSizeX"), v.integer("textureSizeY"),
                                              v.integer("numQuadsX"), v.integer("numQuadsY"), v.param("interval"),
                                              v.real("aspectRatio"), v.param("heightRange"), v.param("horizontalRange"),
                                              v.param("verticalRange"));
    case EffectKind::DistortionPixelize:
        return make<DistortionPixelizeEffect>(header, v.integer("textureSizeX"), v.integer("textureSizeY"),
                                              v.integer("meshSizeX"), v.integer("meshSizeY"));
    case EffectKind::DistortionWater:
        return make<DistortionWaterEffect>(header, v.integer("textureSizeX"), v.integer("textureSizeY"),
                                           v.integer("numQuadsX"), v.integer("numQuadsY"), v.param("numGenerators"),
                                           v.param("generatorsHeight"), v.param("damping"), v.param("interval"),
                                           v.real("aspectRatio"));
    case EffectKind::BlurStandard:
        return make<BlurStandardEffect>(header, v.integer("textureSizeX"), v.integer("textureSizeY"), v.param("times"),
                                        v.param("displacement"));
    case EffectKind::BlurRadial:
        return make<BlurRadialEffect>(header, v.integer("textureSizeX"), v.integer("textureSizeY"), v.param("times"));
    case EffectKind::BlurMotion:
        return make<BlurMotionEffect>(header, v.integer("textureSizeX"), v.integer("textureSizeY"), v.param("interval"),
                                      v.real("newAlpha"));
    case EffectKind::BitmapStandard:
        return make<BitmapStandardEffect>(header, v.texture("texture"), v.param("x"), v.param("y"), v.param("z"),
                                          v.param("width"), v.param("height"), v.param("angleX"), v.param("angleY"),
                                          v.param("angleZ"), v.param("alpha"));
    case EffectKind::BitmapBlur:
        return make<BitmapBlurEffect>(header, v.texture("texture"), v.param("x"), v.param("y"), v.param("z"),
                                      v.param("width"), v.param("height"), v.param("angleX"), v.param("angleY"),
                                      v.param("angleZ"), v.param("alpha"), v.param("times"), v.param("displacementX"),
                                      v.param("displacementY"));
    case EffectKind::Scissor:
        return make<ScissorEffect>(header, v.param("x"), v.param("y"), v.param("width"), v.param("height"));
    case EffectKind::StencilStatus:
        return make<StencilStatusEffect>(header, v.flag("scissor"));
    case EffectKind::SceneStandard:
        return make<SceneStandardEffect>(header, v.model("model"), v.flag("lighting"), v.flag("wireframe"),
                                         v.color("wireColor"));
    case EffectKind::Viewport:
        return make<ViewportEffect>(header, v.integer("width"), v.integer("height"));
    case EffectKind::Television:
        return make<TelevisionEffect>(header, v.param("alpha"));
    case EffectKind::Sequence:
        return make<SequenceEffect>(header, v.param("x"), v.param("y"), v.param("z"), v.param("width"),
                                    v.param("height"), v.param("angleX"), v.param("angleY"), v.param("angleZ"),
                                    v.param("alpha"), v.param("interval"), v.frames("frame"));
    case EffectKind::Metaballs:
        return make<MetaballsEffect>(header);
    case EffectKind::Fire:
        return make<FireEffect>(header, v.param("interval"));
    case EffectKind::Abstract01:
        return make<Abstract01Effect>(header, v.param("interval"));
    case EffectKind::ParticleExpansion:
        return make<ParticleExpansionEffect>(header, v.texture("texture"), v.param("interval"));
    case EffectKind::ShaderStandard:
        return make<ShaderStandardEffect>(header, shaderSettings(v, closingBraceLine));
    }
    throw std::logic_error("no constructor for effect kind " + std::to_string(static_cast<int>(kind)));
}

// Trails, height fields, flames, particles and the moving ball carry what earlier renders did;
// the distortions, flames, water and particles draw random numbers when made. A shader's frame
// count (iFrame) runs on in a kept effect, which a shader file's change rebuilds in place. No
// default: -Wswitch names a kind left undecided.
bool carriesState(EffectKind kind)
{
    switch (kind) {
    case EffectKind::DistortionStandard:
    case EffectKind::DistortionWater:
    case EffectKind::BlurMotion:
    case EffectKind::Metaballs:
    case EffectKind::Fire:
    case EffectKind::ParticleExpansion:
        return true;
    case EffectKind::FramebufferClear:
    case EffectKind::FadeStandard:
    case EffectKind::FadeCrossfade:
    case EffectKind::DistortionPixelize:
    case EffectKind::BlurStandard:
    case EffectKind::BlurRadial:
    case EffectKind::BitmapStandard:
    case EffectKind::BitmapBlur:
    case EffectKind::Scissor:
    case EffectKind::StencilStatus:
    case EffectKind::SceneStandard:
    case EffectKind::Viewport:
    case EffectKind::Television:
    case EffectKind::Sequence:
    case EffectKind::Abstract01:
    case EffectKind::ShaderStandard:
        return false;
    }
    throw std::logic_error("no state rule for effect kind " + std::to_string(static_cast<int>(kind)));
}

} // namespace

bool reusableAcrossReload(const EffectDeclaration& declaration)
{
    return !carriesState(declaration.type->kind);
}

std::unique_ptr<Effect> buildEffect(const EffectDeclaration& declaration, Stage& stage,
                                    const DeclaredResources& resources)
{
    std::unique_ptr<Effect> effect = construct(
        declaration.type->kind, {&stage, declaration.name, declaration.begin, declaration.end, declaration.layer},
        EffectValues(declaration.values, resources, stage.syncTracks()), declaration.closingBraceLine);
    effect->type = declaration.type->keyword;
    return effect;
}
