/*
 * Registers the "bitmap_standard" effect, which takes only the texture and square keys. Its render
 * draws the placed square once at the curve's opacity and then restores the render state.
 */
#include "effects/BitmapStandardEffect.h"

#include <memory>
#include <utility>

#include "effects/ScreenSpace.h"
#include "render/Renderer.h"

namespace {

constexpr KeySpec textureKey[] = {{"texture", ValueKind::TextureName}};
constexpr auto keys = joinedKeys(textureKey, BitmapEffect::squareKeys);

} // namespace

constinit const EffectDescriptor BitmapStandardEffect::descriptor{
    .type = {.keyword = "bitmap_standard", .keys = keys, .warnsOfZBehindTheEye = true},
    .carriesState = false,
    .make = [](EffectHeader header, const EffectValues& values) -> std::unique_ptr<Effect> {
        return std::make_unique<BitmapStandardEffect>(
            std::move(header), values.texture("texture"), values.param("x"), values.param("y"), values.param("z"),
            values.param("width"), values.param("height"), values.param("angleX"), values.param("angleY"),
            values.param("angleZ"), values.param("alpha"));
    },
};

void BitmapStandardEffect::render(std::uint32_t time)
{
    if (!place(time)) {
        return;
    }
    // A white colour lets the texture's own colours through, and the curve's alpha scales its
    // coverage.
    render::current().color(1.0f, 1.0f, 1.0f, alpha.valueAt(time));
    // The whole texture is mapped onto the unscaled square from -1 to 1, which place has already
    // moved, scaled and rotated.
    drawTexturedQuad({-1.0f, -1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 1.0f});
    endDrawing();
}
