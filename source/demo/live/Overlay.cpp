/*
 * Builds and draws the workbench overlay. collectLines turns the view into wrapped, coloured text
 * lines: status with clock, tempo position and frame rate; the loop; sync status; errors and the
 * reload result; and the active effects with their keyframed values. draw paints these lines on a
 * dark panel downward from the top margin, and the position bar takes the second line's place.
 * frameShown keeps recent frame times in a ring, and framesPerSecond counts within the last
 * second. draw saves the renderer state, switches off depth, lighting and similar tests, and
 * restores the state afterwards.
 */
#include "demo/live/Overlay.h"


#include <algorithm>
#include <cstdio>

#include "demo/live/LoopSpan.h"
#include "effects/BitmapFont.h"
#include "effects/Effect.h"
#include "effects/ScreenSpace.h"
#include "render/Renderer.h"
#include "script/EffectTypes.h"
#include "script/ProductionScript.h"
#include "script/SyncTrack.h"

namespace {

constexpr int scale = 2;
constexpr float margin = 8.0f;
const Color plainColour{1.0f, 1.0f, 1.0f, 1.0f};
const Color dimColour{0.7f, 0.75f, 0.85f, 1.0f};
const Color errorColour{1.0f, 0.3f, 0.25f, 1.0f};
const Color panelColour{0.0f, 0.0f, 0.0f, 0.55f};
const Color trackColour{0.3f, 0.3f, 0.35f, 1.0f};
const Color playedColour{0.85f, 0.85f, 0.9f, 1.0f};
const Color loopColour{0.3f, 0.6f, 1.0f, 1.0f};

// Line height and glyph advance of the bitmap font, in pixels at scale 2.
constexpr float lineStep = static_cast<float>(bitmap_font::lineHeight * scale);
constexpr float characterWidth = static_cast<float>(bitmap_font::advance * scale);
// The position bar is this wide at least, in characters, however short the text.
constexpr std::size_t narrowestPanel = 40;

std::string number(float value)
{
    char text[32];
    // Three significant digits: 0.123456 gives "0.123", 1234.5 gives "1.23e+03".
    std::snprintf(text, sizeof text, "%.3g", static_cast<double>(value));
    return text;
}

// A track's value as the run's track of that name gives it; the declaration's own reads none.
float valueShown(const Param& component, std::uint32_t time, const TrackLibrary* tracks)
{
    if (component.track.empty() || tracks == nullptr) {
        return component.valueAt(time);
    }
    // The track is bound on a copy, so the declaration's own Param stays as it was.
    Param bound = component;
    bound.source = tracks->find(component.track);
    return bound.valueAt(time);
}

std::string valuesText(const std::vector<Param>& components, std::uint32_t time, const TrackLibrary* tracks)
{
    std::string text;
    for (const Param& component : components) {
        text += (text.empty() ? "" : ", ") + number(valueShown(component, time, tracks));
    }
    // One component stands bare, as "0.5"; several go in parentheses, as "(1, 0, 0.25)".
    return components.size() == 1 ? text : "(" + text + ")";
}

bool keyframed(const std::vector<Param>& components)
{
    return std::any_of(components.begin(), components.end(), [](const Param& p) { return !p.isConstant; });
}

// The declaration an effect was made from: the last of its name, as the production files them.
const EffectDeclaration* declarationOf(const Effect& effect, const ProductionScript& script)
{
    // Searching from the back lets a later declaration of the same name win.
    for (auto at = script.effects.rbegin(); at != script.effects.rend(); ++at) {
        if (at->name == effect.name) {
            return &*at;
        }
    }
    return nullptr;
}

// "key value" for each curve of the declaration (type keys, then shader uniforms) at `time`.
std::string keyframedValues(const EffectDeclaration& declaration, std::uint32_t time, const TrackLibrary* tracks)
{
    std::string text;
    const auto add = [&](std::string_view key, const std::vector<Param>& components) {
        if (keyframed(components)) {
            text.append(text.empty() ? "" : "  ").append(key).append(" ").append(valuesText(components, time, tracks));
        }
    };
    for (const KeySpec& spec : declaration.type->keys) {
        // Only Param-kind keys carry curves; each is wrapped as a single component.
        if (spec.kind == ValueKind::Param) {
            add(spec.key, {declaration.values.param(spec.key)});
        }
    }
    for (const UniformSetting& uniform : declaration.values.uniforms()) {
        add(uniform.name, uniform.components);
    }
    return text;
}

std::string effectLine(const Effect& effect)
{
    std::string line = effect.name;
    line.append("  ").append(effect.type).append("  layer ").append(std::to_string(effect.layer));
    // Negative begin or end times show as 0:00.000.
    const auto clock = [](std::int32_t time) { return Overlay::clockText(static_cast<std::uint32_t>(std::max(time, 0))); };
    return line.append("  ").append(clock(effect.begin)).append("-").append(clock(effect.end));
}

std::string loopLine(const LoopSpan& loop)
{
    // An out point never stands alone, because setOut always gives the loop an in point.
    if (loop.active()) {
        return "loop " + Overlay::clockText(*loop.inPoint()) + " - " + Overlay::clockText(*loop.outPoint());
    }
    return loop.inPoint() ? "loop from " + Overlay::clockText(*loop.inPoint()) : std::string("no loop");
}

// The share of the demo's length that `time` stands at, 0 to 1.
float positionOf(std::uint32_t time, std::int32_t length)
{
    // Example: time 15000 in a 60000 ms demo gives 0.25; times past the end stay at 1.
    return length <= 0 ? 0.0f : std::min(static_cast<float>(time) / static_cast<float>(length), 1.0f);
}

} // namespace

std::string Overlay::clockText(std::uint32_t time)
{
    char text[32];
    // Example: 83456 ms gives "1:23.456".
    std::snprintf(text, sizeof text, "%u:%02u.%03u", time / 60000, time / 1000 % 60, time % 1000);
    return text;
}

// Splits at each newline, then breaks each paragraph at the last space within the column count, or
// hard at the column count when there is none. For example, "ab cd ef" at 5 columns gives "ab cd"
// and "ef". Empty text gives one empty line, and a trailing newline adds an empty line.
std::vector<std::string> Overlay::wrap(std::string_view text, std::size_t columns)
{
    // At least one column, so a hard cut always moves forward.
    columns = std::max<std::size_t>(columns, 1);
    std::vector<std::string> wrapped;
    std::size_t begin = 0;
    while (begin <= text.size()) {
        const std::size_t feed = std::min(text.find('\n', begin), text.size());
        std::string_view rest = text.substr(begin, feed - begin);
        do {
            std::size_t cut = rest.size();
            if (rest.size() > columns) {
                const std::size_t blank = rest.rfind(' ', columns);
                // A space at position 0 is not used as a break, because cutting there would give
                // an empty piece.
                cut = blank != std::string_view::npos && blank > 0 ? blank : columns;
            }
            std::string_view piece = rest.substr(0, cut);
            // Trailing spaces are trimmed only when more text follows the cut.
            while (!piece.empty() && piece.back() == ' ' && cut < rest.size()) {
                piece.remove_suffix(1);
            }
            wrapped.emplace_back(piece);
            rest.remove_prefix(cut);
            while (!rest.empty() && rest.front() == ' ') {
                rest.remove_prefix(1);
            }
        } while (!rest.empty());
        begin = feed + 1;
    }
    return wrapped;
}

void Overlay::frameShown(std::uint64_t milliseconds)
{
    // Ring of the last `remembered` frame times, indexed by the frame count modulo its size.
    frameTimes[framesCounted % remembered] = milliseconds;
    ++framesCounted;
}

int Overlay::framesPerSecond() const
{
    if (framesCounted == 0) {
        return 0;
    }
    const std::uint64_t last = frameTimes[(framesCounted - 1) % remembered];
    int frames = 0;
    // Counts back from the newest frame while it lies within 1000 ms of it: with times 0, 400, 900
    // and 1300, three frames count. The count never exceeds the ring's size.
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
    reload = std::move(text);
    failed = failedReload;
}

void Overlay::addWrapped(const std::string& line, std::size_t columns, bool red, bool dim, const std::string& indent)
{
    // The indent narrows the width, but never below one column: 40 columns with a four-space
    // indent leave 36.
    for (const std::string& piece : wrap(line, columns - std::min(columns - 1, indent.size()))) {
        lines.push_back({indent + piece, red, dim});
    }
}

void Overlay::collectLines(const OverlayView& view, std::size_t columns)
{
    lines.clear();
    // Paused, no frames are shown: a frame rate would mean nothing.
    std::string status = (view.paused ? "PAUSED  " : "playing  ") + clockText(view.time) + " / " +
                         clockText(static_cast<std::uint32_t>(std::max(view.length, 0)));
    if (view.script != nullptr && view.script->settings.tempo.hasTempo()) {
        status += "  " + view.script->settings.tempo.positionText(view.time);
    }
    if (!view.paused) {
        status += "  " + std::to_string(framesPerSecond()) + " fps";
    }
    addWrapped(status, columns, false, false);
    // The position bar's place.
    lines.push_back({});
    addWrapped(loopLine(*view.loop), columns, false, true);
    if (!view.syncStatus.empty()) {
        addWrapped(view.syncStatus, columns, false, true);
    }
    if (!error.empty()) {
        addWrapped(error, columns, true, false);
    }
    if (!reload.empty()) {
        addWrapped(reload, columns, failed, !failed);
    }
    addWrapped(std::to_string(view.active.size()) + " active:", columns, false, true);
    for (const Effect* effect : view.active) {
        addWrapped(effectLine(*effect), columns, false, false, "");
        // A declaration's values can only be found when the view carries a script.
        const EffectDeclaration* declaration = view.script ? declarationOf(*effect, *view.script) : nullptr;
        if (declaration != nullptr && declaration->type != nullptr) {
            const std::string values = keyframedValues(*declaration, view.time, view.tracks);
            if (!values.empty()) {
                addWrapped(values, columns, false, true, "    ");
            }
        }
    }
    textLines.clear();
    for (const Line& line : lines) {
        textLines.push_back(line.text);
    }
}

void Overlay::draw(const OverlayView& view)
{
    // At least one character wide, so collectLines never gets zero columns.
    const float usable = std::max(static_cast<float>(view.width) - 2.0f * margin, characterWidth);
    collectLines(view, static_cast<std::size_t>(usable / characterWidth));
    std::size_t widest = narrowestPanel;
    for (const Line& line : lines) {
        widest = std::max(widest, line.text.size());
    }
    // The panel fits the widest line, is never narrower than narrowestPanel characters, and never
    // wider than the usable width.
    const float right = std::min(static_cast<float>(widest) * characterWidth, usable) + margin;
    const float top = static_cast<float>(view.height) - margin;
    // The panel is not drawn below the window's bottom edge; the line loop stops once a line would
    // fall below it.
    const float bottom = std::max(top - static_cast<float>(lines.size()) * lineStep, 0.0f);

    render::Renderer& renderer = render::current();
    // Saved and restored, so the timeline's next frame starts from its own settings.
    const render::DrawState saved = renderer.saveState();
    renderer.viewport(0, 0, view.width, view.height);
    for (const render::Capability off : {render::Capability::DepthTest, render::Capability::Lighting,
                                         render::Capability::StencilTest, render::Capability::ScissorTest,
                                         render::Capability::CullFace}) {
        renderer.disable(off);
    }
    renderer.wireframe(false);
    {
        ScreenSpace bracket(view.width, view.height);
        ScreenText::drawPanel(0.0f, bottom - margin / 2.0f, right + margin, static_cast<float>(view.height), panelColour);
        float y = top;
        for (std::size_t index = 0; index < lines.size() && y - lineStep >= 0.0f; ++index, y -= lineStep) {
            if (index == 1) {
                drawPositionBar(view, margin, right, y);
                continue;
            }
            const Line& line = lines[index];
            text.drawLine(line.text, margin, y, scale, line.red ? errorColour : line.dim ? dimColour : plainColour, right);
        }
    }
    renderer.restoreState(saved);
}

// The whole length as a track, the loop's span on it, and the part played up to `time`.
void Overlay::drawPositionBar(const OverlayView& view, float left, float right, float top)
{
    // The track fills the middle half of its line's height.
    const float barTop = top - lineStep * 0.25f;
    const float barBottom = top - lineStep * 0.75f;
    const auto at = [&](std::uint32_t time) { return left + (right - left) * positionOf(time, view.length); };
    ScreenText::drawPanel(left, barBottom, right, barTop, trackColour);
    if (view.loop->active()) {
        // The loop's span is a 2-unit strip just under the track.
        ScreenText::drawPanel(at(*view.loop->inPoint()), barBottom - 2.0f, at(*view.loop->outPoint()), barBottom, loopColour);
    }
    ScreenText::drawPanel(left, barBottom, at(view.time), barTop, playedColour);
}
