#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "effects/ScreenText.h"

class Effect;
class LoopSpan;

// The demo maker's text over the picture: demo time, frames a second, the loop, the active
// effects in drawing order and the last reload's outcome. Drawn after the timeline, in screen
// space; needs the window's GL context to be current.
class Overlay {
public:
    // Counts a frame shown at `milliseconds` of the steady clock, for the frame rate.
    void frameShown(std::uint64_t milliseconds);
    // Frames shown in the second before the last one counted.
    int framesPerSecond() const;

    // The last reload's result, or its error (shown in red).
    void setReloadResult(std::string text, bool failed);
    const std::string& reloadResult() const { return reload; }
    bool reloadFailed() const { return failed; }

    void draw(int width, int height, std::uint32_t time, const LoopSpan& loop, std::span<Effect* const> active);

    // m:ss.mmm
    static std::string clockText(std::uint32_t time);

private:
    static constexpr std::size_t remembered = 512;

    ScreenText text;
    // The last frames' times, oldest overwritten first.
    std::array<std::uint64_t, remembered> frameTimes{};
    std::size_t framesCounted = 0;
    std::string reload;
    bool failed = false;
    // Reused by every frame.
    std::string line;
};
