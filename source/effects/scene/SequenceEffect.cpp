/*
 * Builds a flip-book effect from a script's interval and frame list, then picks at each render
 * which texture name to show and draws it on the bitmap quad. The descriptor's make lambda passes
 * the square's placement params, the interval and the frame names to the constructor. Render moves
 * the current image forward by one each time intervalPhase reports a wrapped period. After
 * timeJumped sets resync, it recomputes the image from the time with imageAt instead. The chosen
 * name is then looked up and drawn through BitmapEffect's place, drawTexturedQuad and endDrawing.
 */
#include "effects/scene/SequenceEffect.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "effects/Conversions.h"
#include "effects/ScreenSpace.h"
#include "effects/Stage.h"
#include "render/Renderer.h"

namespace {

// These keys are joined with the bitmap's square keys, so the one descriptor accepts the placement
// keys as well as these two.
constexpr KeySpec frameKeys[] = {
    {"interval", ValueKind::Param},
    {"frame", ValueKind::FrameList},
};
constexpr auto keys = joinedKeys(frameKeys, BitmapEffect::squareKeys);

constexpr float SequenceDepth = -4.0f;

} // namespace

constinit const EffectDescriptor SequenceEffect::descriptor{
    .type = {.keyword = "sequence", .keys = keys},
    .carriesState = false,
    .make = [](EffectHeader header, const EffectValues& values) -> std::unique_ptr<Effect> {
        return std::make_unique<SequenceEffect>(
            std::move(header), values.param("x"), values.param("y"), values.param("z"), values.param("width"),
            values.param("height"), values.param("angleX"), values.param("angleY"), values.param("angleZ"),
            values.param("alpha"), values.param("interval"), values.frames("frame"));
    },
};

// frameCount reads this->frames because the parameter has already been moved from by then; members
// initialise in declaration order, with frames before frameCount and current. With no frames,
// current is 0 and render never finds a texture.
SequenceEffect::SequenceEffect(EffectHeader header, Param x, Param y, Param z, Param width, Param height, Param angleX,
                               Param angleY, Param angleZ, Param alpha, Param interval, std::vector<std::string> frames)
    : BitmapEffect(std::move(header), nullptr, std::move(x), std::move(y), std::move(z), std::move(width),
                   std::move(height), std::move(angleX), std::move(angleY), std::move(angleZ), std::move(alpha)),
      interval(std::move(interval)), frames(std::move(frames)),
      frameCount(static_cast<std::uint32_t>(this->frames.size())), current(frameCount == 0 ? 0 : frameCount - 1)
{
    pushBack = SequenceDepth;
}

void SequenceEffect::timeJumped(std::uint32_t) { resync = true; }

std::uint32_t SequenceEffect::imageAt(std::uint32_t time, float interval) const
{
    // The interval is truncated, so 0.9 gives 0; a length below 1, or an empty list, keeps the
    // current image unchanged.
    const std::int32_t length = truncateToInt(interval);
    if (length < 1 || frameCount == 0) {
        return current;
    }
    const auto start = static_cast<std::uint32_t>(std::max(begin, std::int32_t{0}));
    const auto period = static_cast<std::uint32_t>(length);
    // Counts whole periods between multiples of the period, with time clamped to begin. Example:
    // interval 100, begin 250, time 730, three frames: 730/100 - 250/100 = 7 - 2 = 5, and 5 % 3
    // gives image 2. A time before begin gives 0.
    return (std::max(time, start) / period - start / period) % frameCount;
}

void SequenceEffect::render(std::uint32_t time)
{
    const float length = interval.valueAt(time);
    // update reports whether a new interval period began at this time.
    const bool wrapped = intervalPhase.update(time, length);
    if (resync) {
        current = imageAt(time, length);
        resync = false;
    } else if (wrapped) {
        // Wraps to 0 after the last image; with no frames the test is always true and current
        // stays 0.
        current = current + 1 >= frameCount ? 0 : current + 1;
    }
    intervalPhase.store();
    // Looked up at every render; a name that is not in the library shows nothing.
    texture = current < frameCount ? stage->findTexture(frames[current]) : nullptr;
    // When place fails nothing is drawn, but current has already moved on.
    if (!place(time)) {
        return;
    }
    // A white tint leaves the texture's colours as they are and applies only the alpha param.
    render::current().color(1.0f, 1.0f, 1.0f, alpha.valueAt(time));
    // The whole texture, from 0 to 1 in both directions, is mapped onto the unit quad.
    drawTexturedQuad({-1.0f, -1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 1.0f});
    endDrawing();
}
