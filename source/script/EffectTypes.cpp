#include "script/EffectTypes.h"

#include <algorithm>
#include <iterator>

namespace {

using K = ValueKind;

// Offscreen effects draw into a capture region of this size; an empty one has nothing to copy.
// The top is what any GL takes; the load checks the window's own GL again.
constexpr KeySpec textureSizeX{"textureSizeX", K::Int, 1, MostCaptureSide};
constexpr KeySpec textureSizeY{"textureSizeY", K::Int, 1, MostCaptureSide};
// Every cell is drawn each frame: far more than a window has pixels for only costs time.
constexpr std::int32_t MostCells = 256;

constexpr KeySpec framebufferClearKeys[] = {
    {"clearColor", K::Bool}, {"clearStencil", K::Bool}, {"clearDepth", K::Bool},
    {"colorValue", K::Colour}, {"stencilValue", K::Int}, {"depthValue", K::Int},
};
constexpr KeySpec fadeStandardKeys[] = {{"fadeColor", K::Colour}, {"alpha", K::Param}};
constexpr KeySpec fadeCrossfadeKeys[] = {{"alpha", K::Param}, textureSizeX, textureSizeY};
// The mesh divides by its quad counts.
constexpr KeySpec distortionStandardKeys[] = {
    textureSizeX, textureSizeY, {"numQuadsX", K::Int, 1, MostCells}, {"numQuadsY", K::Int, 1, MostCells},
    {"interval", K::Param}, {"aspectRatio", K::Float}, {"heightRange", K::Param},
    {"horizontalRange", K::Param}, {"verticalRange", K::Param},
};
constexpr KeySpec distortionPixelizeKeys[] = {
    textureSizeX, textureSizeY, {"meshSizeX", K::Int, 1, MostCells}, {"meshSizeY", K::Int, 1, MostCells},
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
constexpr KeySpec shaderStandardKeys[] = {
    {"file", K::Text}, {"channel0", K::Channel}, {"channel1", K::Channel}, {"channel2", K::Channel},
    {"channel3", K::Channel}, {"blend", K::Text},
};

// Indexed by EffectKind.
constexpr EffectType types[] = {
    {EffectKind::FramebufferClear, "framebuffer_clear", framebufferClearKeys},
    {EffectKind::FadeStandard, "fade_standard", fadeStandardKeys},
    {EffectKind::FadeCrossfade, "fade_crossfade", fadeCrossfadeKeys},
    {EffectKind::DistortionStandard, "distortion_standard", distortionStandardKeys},
    {EffectKind::DistortionPixelize, "distortion_pixelize", distortionPixelizeKeys},
    {EffectKind::DistortionWater, "distortion_water", distortionWaterKeys},
    {EffectKind::BlurStandard, "blur_standard", blurStandardKeys},
    {EffectKind::BlurRadial, "blur_radial", blurRadialKeys},
    {EffectKind::BlurMotion, "blur_motion", blurMotionKeys},
    {EffectKind::BitmapStandard, "bitmap_standard", bitmapStandardKeys},
    {EffectKind::BitmapBlur, "bitmap_blur", bitmapBlurKeys},
    {EffectKind::Scissor, "scissor", scissorKeys},
    {EffectKind::StencilStatus, "stencil_status", stencilStatusKeys},
    {EffectKind::SceneStandard, "scene_standard", sceneStandardKeys},
    {EffectKind::Viewport, "viewport", viewportKeys},
    {EffectKind::Television, "television", televisionKeys},
    {EffectKind::Sequence, "sequence", sequenceKeys},
    {EffectKind::Metaballs, "metaballs", metaballsKeys},
    {EffectKind::Fire, "fire", intervalKeys},
    {EffectKind::Abstract01, "abstract01", intervalKeys},
    {EffectKind::ParticleExpansion, "particle_expansion", particleExpansionKeys},
    {EffectKind::ShaderStandard, "shader_standard", shaderStandardKeys, true},
};

constexpr bool indexedByKind()
{
    for (std::size_t index = 0; index < std::size(types); ++index) {
        if (types[index].kind != static_cast<EffectKind>(index)) {
            return false;
        }
    }
    return std::size(types) == EffectKindCount;
}
static_assert(indexedByKind(), "one entry per EffectKind, in EffectKind order");

} // namespace

std::span<const EffectType> effectTypes()
{
    return types;
}

const EffectType* findEffectType(std::string_view keyword)
{
    const auto found = std::find_if(std::begin(types), std::end(types),
                                    [&](const EffectType& type) { return type.keyword == keyword; });
    return found == std::end(types) ? nullptr : &*found;
}
