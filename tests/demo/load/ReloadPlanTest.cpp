/*
 * Checks planReload from a fixed starting point, sky and logo loaded. A name is kept only when it
 * still names the same file and that path is not among the changed ones. Any other wanted name is
 * loaded, and each loaded name not kept is freed, so a changed or swapped file is both freed and
 * loaded. The vectors are compared whole, so order counts as well.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "demo/load/ReloadPlan.h"

namespace {

using Names = std::vector<std::string>;

struct PlanCase {
    const char* label;
    std::vector<ResourceName> wanted;
    // These are file paths, matched against each resource's file and not its name, so a written
    // script path touches nothing.
    std::set<std::string> changed;
    Names kept;
    Names loaded;
    Names freed;
};

void PrintTo(const PlanCase& plan, std::ostream* out)
{
    *out << plan.label;
}

const std::vector<ResourceName> loadedBefore = {{"sky", "data/sky.jpg"}, {"logo", "data/logo.png"}};

const PlanCase planCases[] = {
    {"nothing_changed", loadedBefore, {}, {"sky", "logo"}, {}, {}},
    {"file_written", loadedBefore, {"data/logo.png"}, {"sky"}, {"logo"}, {"logo"}},
    {"other_file_written", loadedBefore, {"script.txt"}, {"sky", "logo"}, {}, {}},
    {"renamed_in_the_script", {{"sky", "data/sky.jpg"}, {"badge", "data/logo.png"}}, {}, {"sky"}, {"badge"}, {"logo"}},
    {"file_swapped", {{"sky", "data/nebula.jpg"}, {"logo", "data/logo.png"}}, {}, {"logo"}, {"sky"}, {"sky"}},
    {"one_dropped_one_added", {{"logo", "data/logo.png"}, {"fog", "data/fog.png"}}, {}, {"logo"}, {"fog"}, {"sky"}},
    {"none_wanted", {}, {}, {}, {}, {"sky", "logo"}},
};

class ReloadPlanTest : public testing::TestWithParam<PlanCase> {};

TEST_P(ReloadPlanTest, KeepsWhatDidNotChangeLoadsTheRestFreesTheUnnamed)
{
    const PlanCase& expected = GetParam();
    const ReloadPlan plan = planReload(loadedBefore, expected.wanted, expected.changed);
    EXPECT_EQ(plan.kept, expected.kept);
    EXPECT_EQ(plan.loaded, expected.loaded);
    EXPECT_EQ(plan.freed, expected.freed);
}

INSTANTIATE_TEST_SUITE_P(Plans, ReloadPlanTest, testing::ValuesIn(planCases),
                         [](const auto& info) { return std::string(info.param.label); });

} // namespace
