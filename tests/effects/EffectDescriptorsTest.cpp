#include <gtest/gtest.h>

#include <functional>
#include <span>
#include <stdexcept>
#include <string>

#include "demo/player/EffectFactory.h"
#include "effects/EffectDescriptors.h"
#include "script/EffectTypes.h"
#include "script/ProductionScript.h"

namespace {

// The table every parser is handed and the descriptors that make the effects are one list: a
// declaration's type leads back to the descriptor it was read as.
TEST(EffectDescriptors, AreTheTypesParsersReadInTheirOrder)
{
    const std::span<const EffectDescriptor* const> descriptors = effectDescriptors();
    ASSERT_EQ(effectTypes().size(), descriptors.size());
    const EffectDescriptor* const* descriptor = descriptors.data();
    for (const EffectType& type : effectTypes()) {
        SCOPED_TRACE(std::string(type.keyword));
        EXPECT_EQ(&type, &(*descriptor)->type);
        EXPECT_EQ(&descriptorOf(type), *descriptor);
        ++descriptor;
    }
}

// A declaration of a type no descriptor holds (made by hand, not read by a parser of the
// program's table) stops with an error that names it, not a crash.
TEST(EffectDescriptors, RefuseATypeOfNoDescriptor)
{
    const EffectType stray{"stray", {}};
    const EffectDeclaration declaration{&stray, "s", 0, 1, 0, DeclaredValues(stray.keys)};
    const struct {
        const char* what;
        std::function<void()> call;
    } cases[] = {
        {"descriptorOf", [&] { descriptorOf(stray); }},
        {"reusableAcrossReload", [&] { reusableAcrossReload(declaration); }},
    };
    for (const auto& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << c.what << " took the stray type";
        } catch (const std::logic_error& error) {
            EXPECT_EQ(std::string(error.what()), "no descriptor for effect type stray") << c.what;
        }
    }
}

} // namespace
