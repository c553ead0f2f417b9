#pragma once

#include <span>
#include <string_view>

#include "script/DeclaredValues.h"

// The largest capture texture side a script may ask for: at or below what llvmpipe and real
// GPUs take (the GL's own maximum is checked again where the texture is made).
constexpr std::int32_t MostCaptureSide = 8192;

// An effect type as the script knows it: its keyword and the keys of its body.
struct EffectType {
    std::string_view keyword;
    // In the order the declaration reader tries them.
    std::span<const KeySpec> keys;
};

// Every type, in the order the keywords are compared.
std::span<const EffectType> effectTypes();

// Whole-text, case-sensitive match; null for an unknown keyword.
const EffectType* findEffectType(std::string_view keyword);
