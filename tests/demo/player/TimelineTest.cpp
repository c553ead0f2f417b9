/*
 * Tests the timeline helpers on effects that only record calls. combSort orders effects by layer
 * and may swap equal layers. selectActive picks effects whose inclusive time windows contain the
 * time, taken in name order and then sorted. drawEffects runs prepare, render and finish as three
 * passes over the whole list.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "demo/player/Timeline.h"

namespace {

// Writes every call into a shared log as "<operation> <name>".
class RecordingEffect : public Effect {
public:
    // With no log, calls are accepted and nothing is written, so the sort and selection tests need
    // no log.
    RecordingEffect(std::string name, std::int32_t begin, std::int32_t end, std::int32_t layer,
                    std::vector<std::string>* log = nullptr)
        : Effect({nullptr, std::move(name), begin, end, layer}), log(log)
    {
    }
    void prepare(std::uint32_t) override { record("prepare"); }
    void render(std::uint32_t) override { record("render"); }
    void finish(std::uint32_t) override { record("finish"); }

private:
    void record(const char* operation)
    {
        if (log != nullptr) {
            log->push_back(std::string(operation) + " " + name);
        }
    }
    std::vector<std::string>* log;
};

// Names are single letters in these tests, so the string spells the order directly, e.g. "cba".
std::string namesOf(const std::vector<Effect*>& list)
{
    std::string names;
    for (const Effect* effect : list) {
        names += effect->name;
    }
    return names;
}

struct SortCase {
    std::vector<std::int32_t> layers; // of effects named a, b, c ... in that order
    std::string order;
};

TEST(CombSortTest, OrdersByLayerWithTheFixedUnstableSteps)
{
    // The {1, 1, 0} case comes out "cba": b and a have equal layers yet end up swapped, so the
    // expected orders pin down the sort's exact steps rather than only ordering by layer.
    const SortCase cases[] = {
        {{}, ""},
        {{5}, "a"},
        {{3, 3}, "ab"},
        {{1, 1, 0}, "cba"},
        {{2, 1, 2, 1}, "dbca"},
        {{4, 3, 2, 1, 0}, "edcba"},
        {{-1, std::numeric_limits<std::int32_t>::min(), 0}, "bac"},
        // Twelve effects: the first gap, 9, is raised to 11.
        {{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "lbcdefghijka"},
    };
    for (const SortCase& c : cases) {
        std::vector<std::unique_ptr<RecordingEffect>> effects;
        std::vector<Effect*> list;
        for (std::size_t i = 0; i < c.layers.size(); ++i) {
            effects.push_back(std::make_unique<RecordingEffect>(std::string(1, static_cast<char>('a' + i)), 0, 0,
                                                                c.layers[i]));
            list.push_back(effects.back().get());
        }
        combSort(list);
        EXPECT_EQ(namesOf(list), c.order) << testing::PrintToString(c.layers);
    }
}

// A timeline filled by name, as the script's declarations fill it.
class SelectActiveTest : public testing::Test {
protected:
    void add(const std::string& name, std::int32_t begin, std::int32_t end, std::int32_t layer)
    {
        // Inserted by name, so selectActive meets them in name order whatever order they were
        // added in.
        effects.insert(name, std::make_unique<RecordingEffect>(name, begin, end, layer));
    }
    std::string activeAt(std::uint32_t time)
    {
        selectActive(time, effects, active);
        return namesOf(active);
    }

    EffectMap effects;
    std::vector<Effect*> active;
};

TEST_F(SelectActiveTest, TakesInclusiveWindowsInNameOrderThenSortsByLayer)
{
    add("c", 0, 1000, 0);
    add("a", 500, 1000, 1);
    add("b", 0, 2000, 1);
    add("d", 700, 700, 0);  // a single millisecond
    add("e", 900, 100, -5); // ends before it begins: never
    EXPECT_EQ(activeAt(0), "cb");
    EXPECT_EQ(activeAt(500), "cba");
    EXPECT_EQ(activeAt(699), "cba");
    // At 700, d and c both have layer 0 and come out as d before c; the expected string fixes this
    // tie order.
    EXPECT_EQ(activeAt(700), "dcba");
    EXPECT_EQ(activeAt(701), "cba");
    EXPECT_EQ(activeAt(1000), "cba");
    EXPECT_EQ(activeAt(1001), "b");
    // Back in time, as after a restart: nothing of the later frame is left in the list.
    EXPECT_EQ(activeAt(2001), "");
    EXPECT_EQ(activeAt(600), "cba");
}

TEST_F(SelectActiveTest, ComparesTimesAsSignedNumbers)
{
    add("early", std::numeric_limits<std::int32_t>::min(), -1, 0);
    add("late", 0, std::numeric_limits<std::int32_t>::max(), 0);
    // 3000000000 read as int32 is 3000000000 − 4294967296 = −1294967296, which lies in early's
    // window from the minimum to −1. 2147483647 is the int32 maximum and is the last time late
    // covers.
    EXPECT_EQ(activeAt(3000000000u), "early");
    EXPECT_EQ(activeAt(2147483647u), "late");
}

TEST(DrawEffectsTest, RunsThreeSeparatePasses)
{
    std::vector<std::string> log;
    RecordingEffect first("1", 0, 0, 0, &log);
    RecordingEffect second("2", 0, 0, 0, &log);
    const std::vector<Effect*> active = {&first, &second};
    drawEffects(active, 0);
    // Every effect is prepared before any is rendered, and all are rendered before any finishes.
    EXPECT_EQ(log, (std::vector<std::string>{"prepare 1", "prepare 2", "render 1", "render 2", "finish 1",
                                             "finish 2"}));
}

} // namespace
