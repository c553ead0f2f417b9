#pragma once

#include <span>
#include <string_view>

#include "script/DeclaredValues.h"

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
