// The bundled example production: it loads cleanly and shows every kind of effect.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "examples/ExampleScript.h"
#include "support/RunProgram.h"
#include "support/TempDirectory.h"

namespace {

TEST(Glasswake, ChecksCleanWithEveryEffectItDeclares)
{
    const ProgramResult result = runProgram(headlessDemoplayer({"--check", example.string()}));
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    const std::size_t effects = enteredEffects(readFileText(example / "script.txt")).size();
    EXPECT_NE(result.out.find("OK: "), std::string::npos) << result.out;
    EXPECT_NE(result.out.find(", " + std::to_string(effects) + " effects\n"), std::string::npos) << result.out;
}

} // namespace
