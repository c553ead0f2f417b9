/*
 * Draws the loading frame. The constructor turns the window's size into the bar's pixel edges
 * once. Each draw clears the window, lays the picture in screen space, draws a grey bar from
 * barLeft toward barRight by the clamped progress, and presents the frame. The bar's edges are
 * fixed at construction, so a window resized later keeps the bar where it was.
 */
#include "demo/load/LoadingScreen.h"

#include <algorithm>

#include "effects/ScreenSpace.h"
#include "media/GLWindow.h"
#include "media/Texture.h"
#include "render/Renderer.h"

namespace {

// The bar's place as fractions of the window; the products are truncated toward zero.
constexpr float BarLeftFraction = 0.47f;
constexpr float BarRightFraction = 0.583f;
constexpr float BarBottomFraction = 0.035f;
constexpr float BarTopFraction = 0.04f;

// The picture keeps its place whatever the window's width.
constexpr float PictureLeft = 128.0f;
constexpr float PictureRight = 896.0f;

// Truncates toward zero: a 1024-wide window gives a left edge of 1024 × 0.47 = 481.28, so 481.
std::int32_t scaled(std::int32_t size, float fraction)
{
    return static_cast<std::int32_t>(static_cast<float>(size) * fraction);
}

} // namespace

LoadingScreen::LoadingScreen(GLWindow& window, Texture* image)
    : window(window),
      image(image),
      barLeft(scaled(window.width, BarLeftFraction)),
      barRight(scaled(window.width, BarRightFraction)),
      barBottom(scaled(window.height, BarBottomFraction)),
      barTop(scaled(window.height, BarTopFraction))
{
}

void LoadingScreen::draw(float progress)
{
    const int width = window.width;
    const int height = window.height;

    render::Renderer& renderer = render::current();
    renderer.clearColor(0.0f, 0.0f, 0.0f, 0.0f);
    renderer.clear(render::ClearColor | render::ClearDepth | render::ClearStencil);
    renderer.loadIdentity();
    renderer.color(1.0f, 1.0f, 1.0f, 1.0f);
    openScreenSpace(width, height);

    renderer.enable(render::Capability::Texture2D);
    image->bind();
    // The picture spans the window's full height between x 128 and 896.
    drawTexturedQuad({PictureLeft, 0.0f, PictureRight, static_cast<float>(height)}, {0.0f, 1.0f, 1.0f, 0.0f});

    // Texturing goes off so that the bar is drawn in flat grey.
    renderer.disable(render::Capability::Texture2D);
    renderer.color(0.5f, 0.5f, 0.5f, 1.0f);
    // The bar never leaves its place, whatever progress a caller counts.
    const float filled = std::clamp(progress, 0.0f, 1.0f);
    // Example: barLeft 481, barRight 596 (1024 × 0.583 = 596.99) and progress 0.5 put the filled
    // edge at 115 × 0.5 + 481 = 538.5.
    const float filledTo = static_cast<float>(barRight - barLeft) * filled + static_cast<float>(barLeft);
    drawPlainQuad({static_cast<float>(barLeft), static_cast<float>(barBottom), filledTo, static_cast<float>(barTop)});

    closeScreenSpace();
    window.swapBuffers();
}
