/*
 * Lists each effect type's descriptor in one table and answers lookups against it. The types
 * array, built at compile time, holds the address of each descriptor's type in the same order as
 * descriptors. A type found by address in types therefore has its descriptor at the same index in
 * descriptors. effectTypes hands the types array to a parser's table, and descriptorOf maps a type
 * back to the descriptor that holds it.
 */
#include "effects/EffectDescriptors.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <stdexcept>
#include <string>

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
#include "effects/ShaderStandardEffect.h"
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

// The types array below stores pointers into these descriptors' type members, one per entry, so
// the position of an entry here is also its position there.
constexpr const EffectDescriptor* descriptors[] = {
    &FramebufferClearEffect::descriptor,
    &FadeStandardEffect::descriptor,
    &FadeCrossfadeEffect::descriptor,
    &DistortionStandardEffect::descriptor,
    &DistortionPixelizeEffect::descriptor,
    &DistortionWaterEffect::descriptor,
    &BlurStandardEffect::descriptor,
    &BlurRadialEffect::descriptor,
    &BlurMotionEffect::descriptor,
    &BitmapStandardEffect::descriptor,
    &BitmapBlurEffect::descriptor,
    &ScissorEffect::descriptor,
    &StencilStatusEffect::descriptor,
    &SceneStandardEffect::descriptor,
    &ViewportEffect::descriptor,
    &TelevisionEffect::descriptor,
    &SequenceEffect::descriptor,
    &MetaballsEffect::descriptor,
    &FireEffect::descriptor,
    &Abstract01Effect::descriptor,
    &ParticleExpansionEffect::descriptor,
    &ShaderStandardEffect::descriptor,
};

constexpr std::size_t descriptorCount = std::size(descriptors);

// Takes the address of each descriptor's type member, index for index with descriptors; being
// constexpr, the array is filled without start-up code.
constexpr std::array<const EffectType*, descriptorCount> typesOfDescriptors()
{
    std::array<const EffectType*, descriptorCount> types{};
    std::transform(std::begin(descriptors), std::end(descriptors), types.begin(),
                   [](const EffectDescriptor* descriptor) { return &descriptor->type; });
    return types;
}

constexpr std::array<const EffectType*, descriptorCount> types = typesOfDescriptors();

} // namespace

std::span<const EffectDescriptor* const> effectDescriptors()
{
    return descriptors;
}

const EffectDescriptor& descriptorOf(const EffectType& type)
{
    // Matches by address, not by keyword, so an EffectType copied elsewhere is not found even with
    // an equal keyword. Example: DistortionWaterEffect's type sits at index 5, so found -
    // types.begin() is 5 and descriptors[5] is returned.
    const auto found = std::find(types.begin(), types.end(), &type);
    if (found == types.end()) {
        throw std::logic_error(std::string("no descriptor for effect type ").append(type.keyword));
    }
    return *descriptors[found - types.begin()];
}

EffectTypeTable effectTypes()
{
    // A table is constructed from types on every call, so each findEffectType lookup builds one.
    return EffectTypeTable(types);
}

const EffectType* findEffectType(std::string_view keyword)
{
    return effectTypes().find(keyword);
}

// An extern const object rather than the constexpr itself, so other files read the count at run
// time and cannot use it in constant expressions.
const std::size_t EffectKindCount = descriptorCount;
