// The timeline's own work per frame: selectActive and the three passes over effects that draw
// nothing, with 2,000 declared effects.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "demo/player/Timeline.h"

namespace {

class EmptyEffect : public Effect {
public:
    using Effect::Effect;
    void render(std::uint32_t) override {}
};

constexpr int effectCount = 2000;
constexpr int frames = 20000;
constexpr double frameBudgetMicroseconds = 1e6 / 60.0;

// Effects spread over a 600 s demo, each lasting `duration` ms, on eight layers.
void fill(EffectMap& effects, std::int32_t duration)
{
    for (int i = 0; i < effectCount; ++i) {
        const std::int32_t begin = i * 300;
        effects.insert("effect" + std::to_string(i),
                       std::make_unique<EmptyEffect>(
                           EffectHeader{nullptr, "effect" + std::to_string(i), begin, begin + duration, (i * 5) % 8}));
    }
}

void measure(const char* label, std::int32_t duration)
{
    EffectMap effects;
    fill(effects, duration);
    std::vector<Effect*> active;
    std::size_t activeTotal = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int frame = 0; frame < frames; ++frame) {
        // About 60 frames per second of demo time over the whole demo.
        const auto time = static_cast<std::uint32_t>(frame) * 30u;
        selectActive(time, effects, active);
        drawEffects(active, time);
        activeTotal += active.size();
    }
    const std::chrono::duration<double, std::micro> elapsed = std::chrono::steady_clock::now() - start;
    const double perFrame = elapsed.count() / frames;
    std::printf("%s: %d effects, %.1f active on average: %.2f us per frame (%.3f%% of a 60 Hz frame)\n", label,
                effectCount, static_cast<double>(activeTotal) / frames, perFrame,
                100.0 * perFrame / frameBudgetMicroseconds);
}

} // namespace

int main()
{
    measure("short windows", 3000);
    measure("windows to the end of the demo", 1000000);
    return 0;
}
