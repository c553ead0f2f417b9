#include "script/EffectTypes.h"

#include <algorithm>
#include <utility>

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
#include "effects/StencilStatusEffect.h"
#include "effects/ViewportEffect.h"
#include "effects/scene/Abstract01Effect.h"
#include "effects/scene/FireEffect.h"
#include "effects/scene/MetaballsEffect.h"
#include "effects/scene/ParticleExpansionEffect.h"
#include "effects/scene/SceneStandardEffect.h"
#include "effects/scene/SequenceEffect.h"
#include "effects/scene/TelevisionEffect.h"

namespace {

using K = ValueKind;

template <typename EffectClass, typename... Values>
std::unique_ptr<Effect> make(const EffectHeader& header, Values&&... values)
{
    return std::make_unique<EffectClass>(header.owner, header.name, header.begin, header.end, header.layer,
                                         std::forward<Values>(values)...);
}

// Offscreen effects draw into a capture region of this size; an empty one has nothing to copy.
constexpr KeySpec textureSizeX{"textureSizeX", K::Int, 1};
constexpr KeySpec textureSizeY{"textureSizeY", K::Int, 1};

constexpr KeySpec framebufferClearKeys[] = {
    {"clearColor", K::Bool}, {"clearStencil", K::Bool}, {"clearDepth", K::Bool},
    {"colorValue", K::Colour}, {"stencilValue", K::Int}, {"depthValue", K::Int},
};
constexpr KeySpec fadeStandardKeys[] = {{"fadeColor", K::Colour}, {"alpha", K::Param}};
constexpr KeySpec fadeCrossfadeKeys[] = {{"alpha", K::Param}, textureSizeX, textureSizeY};
// The mesh divides by its quad counts.
constexpr KeySpec distortionStandardKeys[] = {
    textureSizeX, textureSizeY, {"numQuadsX", K::Int, 1}, {"numQuadsY", K::Int, 1},
    {"interval", K::Param}, {"aspectRatio", K::Float}, {"heightRange", K::Param},
    {"horizontalRange", K::Param}, {"verticalRange", K::Param},
};
constexpr KeySpec distortionPixelizeKeys[] = {
    textureSizeX, textureSizeY, {"meshSizeX", K::Int, 1}, {"meshSizeY", K::Int, 1},
};
// The height fields hold 65 x 65 vertices, and drops land at random inside the border.
constexpr KeySpec distortionWaterKeys[] = {
    textureSizeX, textureSizeY, {"numQuadsX", K::Int, 2, 64}, {"numQuadsY", K::Int, 2, 64},
    {"numGenerators", K::Param}, {"generatorsHeight", K::Param}, {"damping", K::Param},
    {"interval", K::Param}, {"aspectRatio", K::Float},
};
constexpr KeySpec blurStandardKeys[] = {textureSizeX, textureSizeY, {"times", K::Param}, {"displacement", K::Param}};
constexpr KeySpec blurRadialKeys[] = {textureSizeX, textureSizeY, {"times", K::Param}};
constexpr KeySpec blurMotionKeys[] = {textureSizeX, textureSizeY, {"interval", K::Param}, {"newAlpha", K::Float}};
constexpr KeySpec bitmapStandardKeys[] = {
    {"texture", K::TextureName}, {"x", K::Param}, {"y", K::Param}, {"z", K::Param},
    {"width", K::Param}, {"height", K::Param}, {"angleX", K::Param}, {"angleY", K::Param},
    {"angleZ", K::Param}, {"alpha", K::Param},
};
constexpr KeySpec bitmapBlurKeys[] = {
    {"texture", K::TextureName}, {"x", K::Param}, {"y", K::Param}, {"z", K::Param},
    {"width", K::Param}, {"height", K::Param}, {"angleX", K::Param}, {"angleY", K::Param},
    {"angleZ", K::Param}, {"alpha", K::Param}, {"times", K::Param}, {"displacementX", K::Param},
    {"displacementY", K::Param},
};
constexpr KeySpec scissorKeys[] = {{"x", K::Param}, {"y", K::Param}, {"width", K::Param}, {"height", K::Param}};
constexpr KeySpec stencilStatusKeys[] = {{"scissor", K::Bool}};
constexpr KeySpec sceneStandardKeys[] = {
    {"model", K::ModelName}, {"lighting", K::Bool}, {"wireframe", K::Bool}, {"wireColor", K::Colour},
};
constexpr KeySpec viewportKeys[] = {{"width", K::Int}, {"height", K::Int}};
constexpr KeySpec televisionKeys[] = {{"alpha", K::Param}};
constexpr KeySpec sequenceKeys[] = {
    {"interval", K::Param}, {"frame", K::FrameList}, {"x", K::Param}, {"y", K::Param},
    {"z", K::Param}, {"width", K::Param}, {"height", K::Param}, {"angleX", K::Param},
    {"angleY", K::Param}, {"angleZ", K::Param}, {"alpha", K::Param},
};
// Read and ignored: the effect has no parameters.
constexpr KeySpec metaballsKeys[] = {{"a", K::Int}};
constexpr KeySpec intervalKeys[] = {{"interval", K::Param}};
constexpr KeySpec particleExpansionKeys[] = {{"texture", K::TextureName}, {"interval", K::Param}};

using H = EffectHeader;
using V = DeclaredValues;

// In the order the keywords are compared.
const EffectType types[] = {
    {"framebuffer_clear", framebufferClearKeys,
     [](const H& h, const V& v) {
         return make<FramebufferClearEffect>(h, v.flag("clearColor"), v.flag("clearStencil"), v.flag("clearDepth"),
                                             v.color("colorValue"), v.integer("stencilValue"),
                                             static_cast<float>(v.integer("depthValue")));
     }},
    {"fade_standard", fadeStandardKeys,
     [](const H& h, const V& v) { return make<FadeStandardEffect>(h, v.color("fadeColor"), v.param("alpha")); }},
    {"fade_crossfade", fadeCrossfadeKeys,
     [](const H& h, const V& v) {
         return make<FadeCrossfadeEffect>(h, v.integer("textureSizeX"), v.integer("textureSizeY"), v.param("alpha"));
     }},
    {"distortion_standard", distortionStandardKeys,
     [](const H& h, const V& v) {
         return make<DistortionStandardEffect>(h, v.integer("textureSizeX"), v.integer("textureSizeY"),
                                               v.integer("numQuadsX"), v.integer("numQuadsY"), v.param("interval"),
                                               v.real("aspectRatio"), v.param("heightRange"),
                                               v.param("horizontalRange"), v.param("verticalRange"));
     }},
    {"distortion_pixelize", distortionPixelizeKeys,
     [](const H& h, const V& v) {
         return make<DistortionPixelizeEffect>(h, v.integer("textureSizeX"), v.integer("textureSizeY"),
                                               v.integer("meshSizeX"), v.integer("meshSizeY"));
     }},
    {"distortion_water", distortionWaterKeys,
     [](const H& h, const V& v) {
         return make<DistortionWaterEffect>(h, v.integer("textureSizeX"), v.integer("textureSizeY"),
                                            v.integer("numQuadsX"), v.integer("numQuadsY"), v.param("numGenerators"),
                                            v.param("generatorsHeight"), v.param("damping"), v.param("interval"),
                                            v.real("aspectRatio"));
     }},
    {"blur_standard", blurStandardKeys,
     [](const H& h, const V& v) {
         return make<BlurStandardEffect>(h, v.integer("textureSizeX"), v.integer("textureSizeY"), v.param("times"),
                                         v.param("displacement"));
     }},
    {"blur_radial", blurRadialKeys,
     [](const H& h, const V& v) {
         return make<BlurRadialEffect>(h, v.integer("textureSizeX"), v.integer("textureSizeY"), v.param("times"));
     }},
    {"blur_motion", blurMotionKeys,
     [](const H& h, const V& v) {
         return make<BlurMotionEffect>(h, v.integer("textureSizeX"), v.integer("textureSizeY"), v.param("interval"),
                                       v.real("newAlpha"));
     }},
    {"bitmap_standard", bitmapStandardKeys,
     [](const H& h, const V& v) {
         return make<BitmapStandardEffect>(h, v.texture("texture"), v.param("x"), v.param("y"), v.param("z"),
                                           v.param("width"), v.param("height"), v.param("angleX"),
                                           v.param("angleY"), v.param("angleZ"), v.param("alpha"));
     }},
    {"bitmap_blur", bitmapBlurKeys,
     [](const H& h, const V& v) {
         return make<BitmapBlurEffect>(h, v.texture("texture"), v.param("x"), v.param("y"), v.param("z"),
                                       v.param("width"), v.param("height"), v.param("angleX"), v.param("angleY"),
                                       v.param("angleZ"), v.param("alpha"), v.param("times"),
                                       v.param("displacementX"), v.param("displacementY"));
     }},
    {"scissor", scissorKeys,
     [](const H& h, const V& v) {
         return make<ScissorEffect>(h, v.param("x"), v.param("y"), v.param("width"), v.param("height"));
     }},
    {"stencil_status", stencilStatusKeys,
     [](const H& h, const V& v) { return make<StencilStatusEffect>(h, v.flag("scissor")); }},
    {"scene_standard", sceneStandardKeys,
     [](const H& h, const V& v) {
         return make<SceneStandardEffect>(h, v.model("model"), v.flag("lighting"), v.flag("wireframe"),
                                          v.color("wireColor"));
     }},
    {"viewport", viewportKeys,
     [](const H& h, const V& v) { return make<ViewportEffect>(h, v.integer("width"), v.integer("height")); }},
    {"television", televisionKeys,
     [](const H& h, const V& v) { return make<TelevisionEffect>(h, v.param("alpha")); }},
    {"sequence", sequenceKeys,
     [](const H& h, const V& v) {
         return make<SequenceEffect>(h, v.param("x"), v.param("y"), v.param("z"), v.param("width"),
                                     v.param("height"), v.param("angleX"), v.param("angleY"), v.param("angleZ"),
                                     v.param("alpha"), v.param("interval"), v.frames("frame"));
     }},
    {"metaballs", metaballsKeys, [](const H& h, const V&) { return make<MetaballsEffect>(h); }},
    {"fire", intervalKeys, [](const H& h, const V& v) { return make<FireEffect>(h, v.param("interval")); }},
    {"abstract01", intervalKeys,
     [](const H& h, const V& v) { return make<Abstract01Effect>(h, v.param("interval")); }},
    {"particle_expansion", particleExpansionKeys,
     [](const H& h, const V& v) {
         return make<ParticleExpansionEffect>(h, v.texture("texture"), v.param("interval"));
     }},
};

} // namespace

const EffectType* findEffectType(std::string_view keyword)
{
    const auto found = std::find_if(std::begin(types), std::end(types),
                                    [&](const EffectType& type) { return type.keyword == keyword; });
    return found == std::end(types) ? nullptr : &*found;
}
