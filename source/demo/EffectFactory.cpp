/*
 * Turns one parsed effect declaration into a live effect. buildEffect finds the declaration's type
 * keyword in a table of constructors. Each constructor reads its named values through EffectValues
 * and passes them to make, which puts the stage, name, begin, end and layer in front of them for
 * the effect class's constructor. EffectValues turns texture and model references into the
 * resources by index, so those resources must be listed in declaration order. reusableAcrossReload
 * separates the types listed as stateful from all the others.
 */
#include "demo/EffectFactory.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <string_view>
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
#include "script/EffectTypes.h"

namespace {

// What every effect's constructor takes first.
struct EffectHeader {
    // Borrowed: buildEffect builds the header as a temporary, so both members only need to last
    // for that one call.
    Stage* stage;
    const EffectDeclaration& declaration;
};

// A declaration's values with its texture and model names turned into the resources.
class EffectValues {
public:
    // Holds only references, so it must not outlive the values or resources it was made from;
    // buildEffect builds one for the single constructor call.
    EffectValues(const DeclaredValues& values, const DeclaredResources& resources)
        : values(values), resources(resources)
    {
    }

    std::int32_t integer(std::string_view key) const { return values.integer(key); }
    float real(std::string_view key) const { return values.real(key); }
    bool flag(std::string_view key) const { return values.flag(key); }
    const Color& color(std::string_view key) const { return values.color(key); }
    const Param& param(std::string_view key) const { return values.param(key); }
    const std::vector<std::string>& frames(std::string_view key) const { return values.frames(key); }
    // The value carries a declaration index into resources.textures, so the index must be below
    // textures.size(); the same rule holds for models below.
    Texture* texture(std::string_view key) const { return resources.textures[values.texture(key).declaration]; }
    Model* model(std::string_view key) const { return resources.models[values.model(key).declaration]; }

private:
    const DeclaredValues& values;
    const DeclaredResources& resources;
};

using H = EffectHeader;
using V = EffectValues;

// Every effect class takes stage, name, begin, end and layer first, then its own values in the
// order the table gives them, so a table entry's argument order must match its class's constructor
// exactly.
template <typename EffectClass, typename... Values>
std::unique_ptr<Effect> make(const EffectHeader& header, Values&&... values)
{
    const EffectDeclaration& declaration = header.declaration;
    return std::make_unique<EffectClass>(header.stage, declaration.name, declaration.begin, declaration.end,
                                         declaration.layer, std::forward<Values>(values)...);
}

// build is a plain function pointer, so the table's lambdas must capture nothing to convert to it.
struct EffectConstructor {
    std::string_view keyword;
    std::unique_ptr<Effect> (*build)(const EffectHeader& header, const EffectValues& values);
};

// One constructor for every type the script knows.
const EffectConstructor constructors[] = {
    {"framebuffer_clear", [](const H& h, const V& v) {
         // The script gives the depth as an integer, and it is widened to float here; a script
         // value of 1 becomes 1.0f.
         return make<FramebufferClearEffect>(h, v.flag("clearColor"), v.flag("clearStencil"), v.flag("clearDepth"),
                                             v.color("colorValue"), v.integer("stencilValue"),
                                             static_cast<float>(v.integer("depthValue")));
     }},
    {"fade_standard", [](const H& h, const V& v) { return make<FadeStandardEffect>(h, v.color("fadeColor"), v.param("alpha")); }},
    {"fade_crossfade", [](const H& h, const V& v) {
         // Effects that begin with textureSizeX and textureSizeY get them as integers straight
         // from the script.
         return make<FadeCrossfadeEffect>(h, v.integer("textureSizeX"), v.integer("textureSizeY"), v.param("alpha"));
     }},
    {"distortion_standard", [](const H& h, const V& v) {
         return make<DistortionStandardEffect>(h, v.integer("textureSizeX"), v.integer("textureSizeY"),
                                               v.integer("numQuadsX"), v.integer("numQuadsY"), v.param("interval"),
                                               v.real("aspectRatio"), v.param("heightRange"),
                                               v.param("horizontalRange"), v.param("verticalRange"));
     }},
    {"distortion_pixelize", [](const H& h, const V& v) {
         return make<DistortionPixelizeEffect>(h, v.integer("textureSizeX"), v.integer("textureSizeY"),
                                               v.integer("meshSizeX"), v.integer("meshSizeY"));
     }},
    {"distortion_water", [](const H& h, const V& v) {
         return make<DistortionWaterEffect>(h, v.integer("textureSizeX"), v.integer("textureSizeY"),
                                            v.integer("numQuadsX"), v.integer("numQuadsY"), v.param("numGenerators"),
                                            v.param("generatorsHeight"), v.param("damping"), v.param("interval"),
                                            v.real("aspectRatio"));
     }},
    {"blur_standard", [](const H& h, const V& v) {
         return make<BlurStandardEffect>(h, v.integer("textureSizeX"), v.integer("textureSizeY"), v.param("times"),
                                         v.param("displacement"));
     }},
    {"blur_radial", [](const H& h, const V& v) {
         return make<BlurRadialEffect>(h, v.integer("textureSizeX"), v.integer("textureSizeY"), v.param("times"));
     }},
    {"blur_motion", [](const H& h, const V& v) {
         return make<BlurMotionEffect>(h, v.integer("textureSizeX"), v.integer("textureSizeY"), v.param("interval"),
                                       v.real("newAlpha"));
     }},
    {"bitmap_standard", [](const H& h, const V& v) {
         // The "texture" value arrives here as a Texture* from the declared resources, not as the
         // name the script wrote.
         return make<BitmapStandardEffect>(h, v.texture("texture"), v.param("x"), v.param("y"), v.param("z"),
                                           v.param("width"), v.param("height"), v.param("angleX"),
                                           v.param("angleY"), v.param("angleZ"), v.param("alpha"));
     }},
    {"bitmap_blur", [](const H& h, const V& v) {
         return make<BitmapBlurEffect>(h, v.texture("texture"), v.param("x"), v.param("y"), v.param("z"),
                                       v.param("width"), v.param("height"), v.param("angleX"), v.param("angleY"),
                                       v.param("angleZ"), v.param("alpha"), v.param("times"),
                                       v.param("displacementX"), v.param("displacementY"));
     }},
    {"scissor", [](const H& h, const V& v) {
         return make<ScissorEffect>(h, v.param("x"), v.param("y"), v.param("width"), v.param("height"));
     }},
    {"stencil_status", [](const H& h, const V& v) { return make<StencilStatusEffect>(h, v.flag("scissor")); }},
    {"scene_standard", [](const H& h, const V& v) {
         // The model comes from resources.models by its declaration index, like textures above.
         return make<SceneStandardEffect>(h, v.model("model"), v.flag("lighting"), v.flag("wireframe"),
                                          v.color("wireColor"));
     }},
    {"viewport", [](const H& h, const V& v) { return make<ViewportEffect>(h, v.integer("width"), v.integer("height")); }},
    {"television", [](const H& h, const V& v) { return make<TelevisionEffect>(h, v.param("alpha")); }},
    {"sequence", [](const H& h, const V& v) {
         // The "frame" list is passed on as the script's names; no resource lookup happens for it
         // here.
         return make<SequenceEffect>(h, v.param("x"), v.param("y"), v.param("z"), v.param("width"),
                                     v.param("height"), v.param("angleX"), v.param("angleY"), v.param("angleZ"),
                                     v.param("alpha"), v.param("interval"), v.frames("frame"));
     }},
    {"metaballs", [](const H& h, const V&) { return make<MetaballsEffect>(h); }},
    {"fire", [](const H& h, const V& v) { return make<FireEffect>(h, v.param("interval")); }},
    {"abstract01", [](const H& h, const V& v) { return make<Abstract01Effect>(h, v.param("interval")); }},
    {"particle_expansion", [](const H& h, const V& v) {
         // The only entry that pairs a resolved texture with the interval alone.
         return make<ParticleExpansionEffect>(h, v.texture("texture"), v.param("interval"));
     }},
};

// Trails, height fields, flames, particles and the moving ball carry what earlier renders did;
// the distortions, flames, water and particles draw random numbers when made.
constexpr std::string_view statefulTypes[] = {"distortion_standard", "distortion_water", "blur_motion",
                                             "metaballs",           "fire",             "particle_expansion"};

} // namespace

// A linear search of the stateful list, returning true when the type is absent from it:
// "blur_radial" gives true and "fire" gives false. The listed types keep results of earlier
// renders or draw random numbers when made.
bool reusableAcrossReload(const EffectDeclaration& declaration)
{
    // declaration.type must be non-null. The comparison uses string_view equality, so it is exact
    // and case-sensitive.
    const std::string_view keyword = declaration.type->keyword;
    return std::find(std::begin(statefulTypes), std::end(statefulTypes), keyword) == std::end(statefulTypes);
}

std::unique_ptr<Effect> buildEffect(const EffectDeclaration& declaration, Stage& stage,
                                    const DeclaredResources& resources)
{
    const std::string_view keyword = declaration.type->keyword;
    // A linear scan in which the first matching entry wins, so a keyword listed twice would always
    // use its earlier entry.
    const auto found = std::find_if(std::begin(constructors), std::end(constructors),
                                    [&](const EffectConstructor& entry) { return entry.keyword == keyword; });
    if (found == std::end(constructors)) {
        // The script's type list and this table disagreeing is a program error rather than bad
        // script input, hence logic_error instead of a recoverable failure.
        throw std::logic_error("no constructor for effect type " + std::string(keyword));
    }
    // Any random numbers an effect draws are drawn during this call, which is why callers must
    // build declarations in script order.
    std::unique_ptr<Effect> effect = found->build({&stage, declaration}, EffectValues(declaration.values, resources));
    // The type is set after construction so that no effect constructor has to take it; the overlay
    // later prints it beside the effect's name.
    effect->type = keyword;
    return effect;
}
