/*
 * Shows that ScriptParser checks effect declarations only against the EffectTypeTable it is
 * constructed with. The table here holds one type with a single ranged integer key, whose bounds
 * are enforced; any keyword outside it is unknown.
 */
#include <gtest/gtest.h>

#include <string>

#include "script/EffectTypes.h"
#include "script/ScriptError.h"
#include "script/ScriptParser.h"
#include "support/ScriptErrorText.h"

namespace {

// A parser knows the types of the table it was handed, and only those: the program's own are
// no part of this layer.
class ParserOfAHandedTable : public testing::Test {
protected:
    // level takes integers 0 to 9, so 9 is read and 10 is refused with the line of the value.
    static constexpr KeySpec glowKeys[] = {{"level", ValueKind::Int, 0, 9}};
    static constexpr EffectType glow{"glow", glowKeys};
    static constexpr const EffectType* types[] = {&glow};

    ProductionScript parse(const std::string& script) { return ScriptParser(EffectTypeTable(types)).parse(script); }
};

TEST_F(ParserOfAHandedTable, ReadsItsTypesWithTheirKeysAndRanges)
{
    const ProductionScript script = parse("effect ( \"glow\" ) { name = \"g\" level = 9 }");
    ASSERT_EQ(script.effects.size(), 1u);
    EXPECT_EQ(script.effects[0].type, &glow);
    EXPECT_EQ(script.effects[0].values.integer("level"), 9);

    try {
        parse("effect ( \"glow\" ) {\n level = 10 }");
        ADD_FAILURE() << "a level out of the table's range was read";
    } catch (const ScriptError& error) {
        EXPECT_EQ(firstLine(error.what()), "Line 2: level must be 0 to 9");
    }
}

TEST_F(ParserOfAHandedTable, KnowsNoTypeOutsideIt)
{
    // An unknown type with only header keys is no error: it gives one reading warning and creates
    // no effect.
    const ProductionScript script = parse("effect ( \"fade_standard\" ) { name = \"f\" }");
    EXPECT_TRUE(script.effects.empty());
    ASSERT_EQ(script.readingWarnings.size(), 1u);
    EXPECT_EQ(script.readingWarnings[0].text, "effect type \"fade_standard\" is unknown: the declaration creates nothing");
}

} // namespace
