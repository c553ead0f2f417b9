#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "script/DeclaredValues.h"

// The largest capture texture side a script may ask for: at or below what llvmpipe and real
// GPUs take (the GL's own maximum is checked again where the texture is made).
constexpr std::int32_t MostCaptureSide = 8192;

// Every effect type the script knows, in the order the keywords are compared. Whatever maps a
// type to something switches over this, so a new type cannot be left out of one of them.
enum class EffectKind {
    FramebufferClear,
    FadeStandard,
    FadeCrossfade,
    DistortionStandard,
    DistortionPixelize,
    DistortionWater,
    BlurStandard,
    BlurRadial,
    BlurMotion,
    BitmapStandard,
    BitmapBlur,
    Scissor,
    StencilStatus,
    SceneStandard,
    Viewport,
    Television,
    Sequence,
    Metaballs,
    Fire,
    Abstract01,
    ParticleExpansion,
    ShaderStandard,
};

constexpr std::size_t EffectKindCount = static_cast<std::size_t>(EffectKind::ShaderStandard) + 1;

// An effect type as the script knows it: its keyword and the keys of its body.
struct EffectType {
    EffectKind kind;
    std::string_view keyword;
    // In the order the declaration reader tries them.
    std::span<const KeySpec> keys;
    // Other words in the body set uniforms of the type's shader, checked when it is built.
    bool takesUniforms = false;
};

// Every type, in EffectKind order.
std::span<const EffectType> effectTypes();

// Whole-text, case-sensitive match; null for an unknown keyword.
const EffectType* findEffectType(std::string_view keyword);
