#include <gtest/gtest.h>

#include <set>
#include <string_view>

#include "effects/EffectDescriptors.h"
#include "script/EffectTypes.h"

namespace {

// A keyword given twice would leave the later type unreachable.
TEST(EffectTypes, EveryKeywordIsDistinctAndFindsItsOwnType)
{
    std::set<std::string_view> keywords;
    for (const EffectType& type : effectTypes()) {
        EXPECT_TRUE(keywords.insert(type.keyword).second) << type.keyword;
        EXPECT_EQ(findEffectType(type.keyword), &type) << type.keyword;
    }
    EXPECT_EQ(keywords.size(), EffectKindCount);
}

} // namespace
