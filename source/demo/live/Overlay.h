#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "effects/ScreenText.h"

class Effect;
class LoopSpan;
class TrackLibrary;
struct ProductionScript;

// What one frame of the overlay shows.
struct OverlayView {
    int width = 0;
    int height = 0;
    std::uint32_t time = 0;
    std::int32_t length = 0;
    bool paused = false;
    const LoopSpan* loop = nullptr;
    // In drawing order.
    std::span<Effect* const> active;
    // Where the active effects' keyframed values come from; null: names and spans alone.
    const ProductionScript* script = nullptr;
    // The tracks those values may read; null: tracks read 0.
    const TrackLibrary* tracks = nullptr;
    // The sync editor's connection, when the run has one: shown as it is.
    std::string syncStatus{};
};

// The demo maker's text over the picture: paused or playing, demo time and length (and
// bar:beat:row when the production has a tempo) with a position bar, the sync editor's connection, frames a second, the loop, an error, the last reload's outcome, and each active
// effect with its type, layer, span and keyframed values. Long lines wrap to the window's
// width. Drawn after the timeline, in screen space; needs the window's GL context to be current.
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

    // An error shown in red, its whole text wrapped, until cleared.
    void showError(std::string text) { error = std::move(text); }
    void clearError() { error.clear(); }
    const std::string& shownError() const { return error; }

    void draw(const OverlayView& view);
    // The text lines of the last draw, after wrapping, top first.
    const std::vector<std::string>& shownLines() const { return textLines; }

    // m:ss.mmm
    static std::string clockText(std::uint32_t time);
    // Lines of at most `columns` characters: at line feeds, at the last blank that fits, or
    // within a word longer than a line.
    static std::vector<std::string> wrap(std::string_view text, std::size_t columns);

private:
    struct Line {
        std::string text;
        bool red = false;
        bool dim = false;
    };
    static constexpr std::size_t remembered = 512;

    void addWrapped(const std::string& text, std::size_t columns, bool red, bool dim, const std::string& indent = {});
    void collectLines(const OverlayView& view, std::size_t columns);
    static void drawPositionBar(const OverlayView& view, float left, float right, float top);

    ScreenText text;
    // The last frames' times, oldest overwritten first.
    std::array<std::uint64_t, remembered> frameTimes{};
    std::size_t framesCounted = 0;
    std::string reload;
    bool failed = false;
    std::string error;
    std::vector<Line> lines;
    std::vector<std::string> textLines;
};
