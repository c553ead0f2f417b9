/*
 * Picks the effects whose time window holds the current time and orders them by layer with a fixed
 * comb sort. It then runs the three drawing passes over them, while a seek is announced to every
 * effect. selectActive fills each frame's list before drawEffects uses it.
 */
#include "demo/player/Timeline.h"

#include <cstddef>
#include <utility>

void selectActive(std::uint32_t time, const EffectMap& effects, std::vector<Effect*>& active)
{
    // The timeline never grows during playback, so one reservation covers every frame.
    if (active.capacity() < effects.size()) {
        active.reserve(effects.size());
    }
    active.clear();
    const auto now = static_cast<std::int32_t>(time);
    for (const auto& [name, effect] : effects) {
        // Both ends are inclusive: an effect with begin 1000 and end 2000 is active at 1000 and at
        // 2000.
        if (effect->begin <= now && effect->end >= now) {
            active.push_back(effect);
        }
    }
    combSort(active);
}

namespace {

std::ptrdiff_t nextGap(std::ptrdiff_t gap)
{
    // Shrinks the gap by 1.3, and gaps of 9 or 10 become 11: 100 gives 76, and 13 gives 10, which
    // becomes 11.
    gap = gap * 10 / 13;
    if (gap == 9 || gap == 10) {
        return 11;
    }
    return gap < 1 ? 1 : gap;
}

} // namespace

void combSort(std::span<Effect*> list)
{
    const auto n = static_cast<std::ptrdiff_t>(list.size());
    std::ptrdiff_t gap = n;
    bool swapped = true;
    // Stops only after a gap-1 pass swaps nothing; an empty or one-item list makes a single pass
    // with no comparisons.
    while (gap != 1 || swapped) {
        gap = nextGap(gap);
        swapped = false;
        for (std::ptrdiff_t i = 0; i < n - gap; ++i) {
            if (list[i]->layer > list[i + gap]->layer) {
                std::swap(list[i], list[i + gap]);
                swapped = true;
            }
        }
    }
}

void announceJump(const EffectMap& effects, std::uint32_t time)
{
    for (const auto& [name, effect] : effects) {
        effect->timeJumped(time);
    }
}

void drawEffects(std::span<Effect* const> active, std::uint32_t time)
{
    // Each pass reaches every active effect before the next pass starts.
    for (Effect* effect : active) {
        effect->prepare(time);
    }
    for (Effect* effect : active) {
        effect->render(time);
    }
    for (Effect* effect : active) {
        effect->finish(time);
    }
}
