#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "effects/EffectDescriptor.h"

// Every effect type the program plays, in the order the parser compares their keywords;
// effectTypes() hands the same types to a parser.
std::span<const EffectDescriptor* const> effectDescriptors();

// The descriptor that holds type; std::logic_error for a type of none of them.
const EffectDescriptor& descriptorOf(const EffectType& type);

// Their types, the table every parser of the program reads against.
EffectTypeTable effectTypes();
// Whole-text, case-sensitive match among them; null for an unknown keyword.
const EffectType* findEffectType(std::string_view keyword);
// How many types effectTypes() holds.
extern const std::size_t EffectKindCount;
