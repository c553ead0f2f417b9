/*
 * Registers the "distortion_pixelize" effect. render captures the picture, then covers the window
 * with meshSizeX by meshSizeY quads. Each quad's texture span is nearly zero at its cell's corner,
 * so the whole cell shows one colour. fitCells computes cell sizes and texture steps from the
 * window size at construction and again on every render, so the grid follows window resizes. The
 * keys limit both mesh counts to the range 1 to MostCells.
 */
#include "effects/DistortionPixelizeEffect.h"

#include <memory>
#include <utility>

#include "effects/Conversions.h"
#include "effects/ScreenSpace.h"
#include "render/Renderer.h"

namespace {

constexpr KeySpec keys[] = {
    OffscreenEffect::textureSizeXKey,
    OffscreenEffect::textureSizeYKey,
    {"meshSizeX", ValueKind::Int, 1, OffscreenEffect::MostCells},
    {"meshSizeY", ValueKind::Int, 1, OffscreenEffect::MostCells},
};

// Texture span inside a cell: next to nothing, so the whole cell samples one point.
constexpr float PointSpan = 0.000001f;

// Whole pixels per cell; no cells have no size.
float cellSize(std::int32_t windowSize, std::uint32_t cells)
{
    // Whole pixels per cell by integer division: an 800-pixel window with 3 cells gives 266,
    // leaving a 2-pixel strip uncovered. countOf turns a negative window size into 0.
    return cells == 0 ? 0.0f : static_cast<float>(countOf(windowSize) / cells);
}

float texStep(float cell, std::int32_t windowSize)
{
    // The cell size as a fraction of the window: 266/800 is 0.3325, so cell i samples at s = i *
    // 0.3325.
    return windowSize <= 0 ? 0.0f : cell / static_cast<float>(windowSize);
}

} // namespace

constinit const EffectDescriptor DistortionPixelizeEffect::descriptor{
    .type = {.keyword = "distortion_pixelize", .keys = keys},
    .carriesState = false,
    .make = [](EffectHeader header, const EffectValues& values) -> std::unique_ptr<Effect> {
        return std::make_unique<DistortionPixelizeEffect>(std::move(header), values.integer("textureSizeX"),
                                                          values.integer("textureSizeY"), values.integer("meshSizeX"),
                                                          values.integer("meshSizeY"));
    },
};

DistortionPixelizeEffect::DistortionPixelizeEffect(EffectHeader header, std::int32_t textureSizeX,
                                                   std::int32_t textureSizeY, std::int32_t meshSizeX,
                                                   std::int32_t meshSizeY)
    : OffscreenEffect(std::move(header), textureSizeX, textureSizeY), capture(newCapture()),
      meshSizeX(countOf(meshSizeX)), meshSizeY(countOf(meshSizeY))
{
    // Filling the cell fields here means they hold computed values before the first render.
    fitCells(stage->windowSize());
}

void DistortionPixelizeEffect::fitCells(const WindowSize& window)
{
    cellWidth = cellSize(window.width, meshSizeX);
    cellHeight = cellSize(window.height, meshSizeY);
    texStepS = texStep(cellWidth, window.width);
    texStepT = texStep(cellHeight, window.height);
}

void DistortionPixelizeEffect::render(std::uint32_t)
{
    render::Renderer& renderer = render::current();
    // The push and the pop at the end restore the caller's matrix after ScreenSpace and
    // loadIdentity have changed it.
    renderer.pushMatrix();
    captureAndRestore(capture);
    const WindowSize window = stage->windowSize();
    fitCells(window);
    {
        ScreenSpace bracket(window.width, window.height);
        renderer.loadIdentity();
        renderer.enable(render::Capability::Texture2D);
        capture.bind();
        renderer.color(1.0f, 1.0f, 1.0f, 1.0f);
        renderer.begin(render::Primitive::Quads);
        // Up to MostCells squared quads are emitted, all between one begin and end call.
        for (std::uint32_t i = 0; i < meshSizeX; ++i) {
            for (std::uint32_t j = 0; j < meshSizeY; ++j) {
                // s and t are the cell's lower-left corner in texture coordinates, and every cell
                // in the column or row shares the same step.
                const float s = static_cast<float>(i) * texStepS;
                const float t = static_cast<float>(j) * texStepT;
                emitTexturedQuad({static_cast<float>(i) * cellWidth, static_cast<float>(j) * cellHeight,
                                  static_cast<float>(i + 1) * cellWidth, static_cast<float>(j + 1) * cellHeight},
                                 {s, t, s + PointSpan, t + PointSpan});
            }
        }
        renderer.end();
        renderer.disable(render::Capability::Texture2D);
    }
    renderer.popMatrix();
}
