/*
 * Checks runLoadStep: a step returning true or false gives that result back with no report, a
 * failed allocation gives false and one report naming the label, and any other exception escapes
 * the call.
 */
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "demo/load/LoadStep.h"

namespace {

// A failed allocation ends the step with a message naming what was loading; anything else
// passes through untouched.
TEST(LoadStep, FailedAllocationEndsTheStepWithWhatWasLoading)
{
    std::vector<std::string> reports;
    const auto report = [&](const std::string& text) { reports.push_back(text); };

    EXPECT_FALSE(runLoadStep("\"data/sky.png\"", []() -> bool { throw std::bad_alloc(); }, report));
    // Reserving past max_size() throws std::length_error rather than std::bad_alloc, and the
    // expected reports show that it counts as running out of memory too.
    EXPECT_FALSE(runLoadStep("\"tune.ogg\"", [] { return std::vector<int>().reserve(std::size_t(-1)), true; }, report));
    EXPECT_TRUE(runLoadStep("\"ok.png\"", [] { return true; }, report));
    EXPECT_FALSE(runLoadStep("\"bad.png\"", [] { return false; }, report));
    EXPECT_THROW(runLoadStep("x", []() -> bool { throw std::runtime_error("other"); }, report), std::runtime_error);

    const std::vector<std::string> expected{"Out of memory while loading \"data/sky.png\"",
                                            "Out of memory while loading \"tune.ogg\""};
    EXPECT_EQ(reports, expected);
}

} // namespace
