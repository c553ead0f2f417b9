#pragma once

#include <span>

#include "effects/EffectDescriptor.h"

// Every effect type the program plays, in the order the parser compares their keywords;
// effectTypes() hands the same types to a parser.
std::span<const EffectDescriptor* const> effectDescriptors();

// The descriptor that holds type; std::logic_error for a type of none of them.
const EffectDescriptor& descriptorOf(const EffectType& type);
