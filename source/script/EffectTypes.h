#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "script/DeclaredValues.h"

// An effect type as the script knows it: its keyword and the keys of its body. The types
// themselves are described beside their effects, a layer up.
struct EffectType {
    std::string_view keyword;
    // In the order the declaration reader tries them.
    std::span<const KeySpec> keys;
    // Other words in the body set uniforms of the type's shader, checked when it is built.
    bool takesUniforms = false;
    // Its z key places a picture in front of the eye: ScriptWarnings names a z that never does.
    bool warnsOfZBehindTheEye = false;
};

// The types a parser reads declarations of, in the order their keywords are compared.
class EffectTypeTable {
public:
    // Reads the table as const EffectType&.
    class Iterator {
    public:
        using value_type = EffectType;
        using difference_type = std::ptrdiff_t;

        Iterator() = default;
        explicit Iterator(const EffectType* const* at) : at(at) {}

        const EffectType& operator*() const { return **at; }
        Iterator& operator++()
        {
            ++at;
            return *this;
        }
        Iterator operator++(int)
        {
            const Iterator before = *this;
            ++at;
            return before;
        }
        bool operator==(const Iterator&) const = default;

    private:
        const EffectType* const* at = nullptr;
    };

    explicit EffectTypeTable(std::span<const EffectType* const> types) : types(types) {}

    Iterator begin() const { return Iterator(types.data()); }
    Iterator end() const { return Iterator(types.data() + types.size()); }
    std::size_t size() const { return types.size(); }

    // Whole-text, case-sensitive match; null for an unknown keyword.
    const EffectType* find(std::string_view keyword) const;

private:
    std::span<const EffectType* const> types;
};
