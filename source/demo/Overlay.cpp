/*
 * Draws the overlay's text panel and keeps a ring of recent frame times for the frame rate.
 * frameShown records each presented frame and framesPerSecond reads the ring back. draw lays out
 * the clock, the loop, the reload message and one line per active effect from the top down,
 * dropping any line that would fall below the window.
 */
#include "demo/Overlay.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>

#include "demo/LoopSpan.h"
#include "effects/BitmapFont.h"
#include "effects/Effect.h"
#include "effects/ScreenSpace.h"

namespace {

// Glyphs are drawn at twice their size, so each line steps down by twice the font's line height.
constexpr int scale = 2;
constexpr float margin = 8.0f;
const Color plainColour{1.0f, 1.0f, 1.0f, 1.0f};
const Color dimColour{0.7f, 0.75f, 0.85f, 1.0f};
const Color errorColour{1.0f, 0.3f, 0.25f, 1.0f};
const Color panelColour{0.0f, 0.0f, 0.0f, 0.55f};

constexpr float lineStep = static_cast<float>(bitmap_font::lineHeight * scale);

} // namespace

std::string Overlay::clockText(std::uint32_t time)
{
    char text[32];
    // Minutes are not wrapped: 83456 ms gives 83456/60000 = 1, 83456/1000 % 60 = 23 and 83456 %
    // 1000 = 456, so "1:23.456".
    std::snprintf(text, sizeof text, "%u:%02u.%03u", time / 60000, time / 1000 % 60, time % 1000);
    return text;
}

void Overlay::frameShown(std::uint64_t milliseconds)
{
    // Frame 513 overwrites slot 0, so only the latest 512 times are kept.
    frameTimes[framesCounted % remembered] = milliseconds;
    ++framesCounted;
}

int Overlay::framesPerSecond() const
{
    if (framesCounted == 0) {
        return 0;
    }
    // Counts back from the newest frame, the newest included, while a frame is less than 1000 ms
    // older. With times 0, 400, 900 and 1200 the result is 3, because 0 is 1200 ms older. The
    // count never exceeds 512.
    const std::uint64_t last = frameTimes[(framesCounted - 1) % remembered];
    int frames = 0;
    for (std::size_t back = 1; back <= std::min(framesCounted, remembered); ++back) {
        const std::uint64_t shown = frameTimes[(framesCounted - back) % remembered];
        if (last - shown >= 1000) {
            break;
        }
        ++frames;
    }
    return frames;
}

void Overlay::setReloadResult(std::string text, bool failedReload)
{
    // One line on screen, however many the message has.
    std::replace(text.begin(), text.end(), '\n', ' ');
    reload = std::move(text);
    failed = failedReload;
}

void Overlay::draw(int width, int height, std::uint32_t time, const LoopSpan& loop, std::span<Effect* const> active)
{
    // Held to the left half so that it never covers the picture's centre.
    const float right = static_cast<float>(width) / 2.0f - margin;
    // Three fixed lines (clock, loop and the active count), plus one per effect, plus one for a
    // reload message when there is one.
    const int lines = 3 + static_cast<int>(active.size()) + (reload.empty() ? 0 : 1);
    const float top = static_cast<float>(height) - margin;
    // Clamped at 0, so with many effects the panel reaches the window's bottom and the extra lines
    // are dropped.
    const float bottom = std::max(top - static_cast<float>(lines) * lineStep, 0.0f);

    // Saves every kind of state changed below; glPopAttrib restores it after the ScreenSpace scope
    // has closed.
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_COLOR_BUFFER_BIT | GL_POLYGON_BIT | GL_VIEWPORT_BIT);
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_CULL_FACE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    {
        ScreenSpace bracket(width, height);
        ScreenText::drawPanel(0.0f, bottom - margin / 2.0f, right + margin, static_cast<float>(height), panelColour);
        float y = top;
        const auto show = [&](const std::string& text, const Color& colour) {
            // A line that would fall below 0 is skipped, but y still moves down, so all later
            // lines are skipped too.
            if (y - lineStep >= 0.0f) {
                this->text.drawLine(text, margin, y, scale, colour, right);
            }
            y -= lineStep;
        };
        line = clockText(time) + "  " + std::to_string(framesPerSecond()) + " fps";
        show(line, plainColour);
        // Three cases: a full loop shows both points, an in point alone shows "loop from", and
        // otherwise "no loop".
        line = loop.active() ? "loop " + clockText(*loop.inPoint()) + " - " + clockText(*loop.outPoint())
               : loop.inPoint() ? "loop from " + clockText(*loop.inPoint())
                                : std::string("no loop");
        show(line, dimColour);
        if (!reload.empty()) {
            show(reload, failed ? errorColour : dimColour);
        }
        show(std::to_string(active.size()) + " active:", dimColour);
        for (const Effect* effect : active) {
            // Builds the line in the reused member string so that steady playing allocates nothing
            // once the buffer has grown.
            line.assign(effect->name).append("  ").append(effect->type).append("  layer ");
            line += std::to_string(effect->layer);
            show(line, plainColour);
        }
    }
    glPopAttrib();
}
