#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "script/DeclaredValues.h"

class DemoSystem;
class Effect;

// The base values every declaration gives before its type's keys.
struct EffectHeader {
    DemoSystem* owner = nullptr;
    std::string name;
    std::int32_t begin = 0;
    std::int32_t end = 0;
    std::int32_t layer = 0;
};

struct EffectType {
    std::string_view keyword;
    // In the order the declaration reader tries them.
    std::span<const KeySpec> keys;
    std::unique_ptr<Effect> (*build)(const EffectHeader& header, const DeclaredValues& values);
};

// Whole-text, case-sensitive match; null for an unknown keyword.
const EffectType* findEffectType(std::string_view keyword);
