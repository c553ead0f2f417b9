/*
 * Shows the loading picture with a grey progress bar under it and presents the frame. The
 * constructor works out the bar's pixel edges once, from the window size at that moment; draw uses
 * the current size only for the projection. draw clears the window, sets a pixel-unit orthographic
 * projection, draws the picture and then the bar, restores both matrices and swaps buffers.
 */
#include "demo/LoadingScreen.h"

#include <GL/gl.h>

#include "demo/DemoSystem.h"
#include "shell/GLWindow.h"

namespace {

// The bar's place as fractions of the window; the products are truncated toward zero.
constexpr float BarLeftFraction = 0.47f;
constexpr float BarRightFraction = 0.583f;
constexpr float BarBottomFraction = 0.035f;
constexpr float BarTopFraction = 0.04f;

// The picture keeps its place whatever the window's width.
constexpr float PictureLeft = 128.0f;
// The picture spans the fixed pixel columns 128 to 896, 768 wide, and the full window height.
constexpr float PictureRight = 896.0f;

// Truncates toward zero. A 1024x768 window gives a left edge of 481 (from 481.28), a right edge of
// 596 (from 596.992), a bottom of 26 and a top of 30.
std::int32_t scaled(std::int32_t size, float fraction)
{
    return static_cast<std::int32_t>(static_cast<float>(size) * fraction);
}

} // namespace

LoadingScreen::LoadingScreen(DemoSystem* owner, Texture* image)
    : owner(owner),
      image(image),
      barLeft(scaled(owner->window->width, BarLeftFraction)),
      barRight(scaled(owner->window->width, BarRightFraction)),
      barBottom(scaled(owner->window->height, BarBottomFraction)),
      barTop(scaled(owner->window->height, BarTopFraction))
{
}

void LoadingScreen::draw(float progress)
{
    const auto width = static_cast<float>(owner->window->width);
    const auto height = static_cast<float>(owner->window->height);

    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glLoadIdentity();
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);

    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // Origin at the bottom left, one unit per window pixel.
    glOrtho(0.0, width, 0.0, height, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();

    glEnable(GL_TEXTURE_2D);
    image->bind();
    glBegin(GL_QUADS);
    // Texture coordinate t=1 sits at the screen's bottom and t=0 at its top.
    glTexCoord2f(0.0f, 1.0f);
    glVertex2f(PictureLeft, 0.0f);
    glTexCoord2f(0.0f, 0.0f);
    glVertex2f(PictureLeft, height);
    glTexCoord2f(1.0f, 0.0f);
    glVertex2f(PictureRight, height);
    glTexCoord2f(1.0f, 1.0f);
    glVertex2f(PictureRight, 0.0f);
    glEnd();

    glDisable(GL_TEXTURE_2D);
    glColor4f(0.5f, 0.5f, 0.5f, 1.0f);
    // Progress 0 gives barLeft and 1 gives barRight. At width 1024, progress 0.5 gives 115 * 0.5 +
    // 481 = 538.5. The value is not clamped.
    const float filledTo = static_cast<float>(barRight - barLeft) * progress + static_cast<float>(barLeft);
    glBegin(GL_QUADS);
    glVertex2f(static_cast<float>(barLeft), static_cast<float>(barBottom));
    glVertex2f(static_cast<float>(barLeft), static_cast<float>(barTop));
    glVertex2f(filledTo, static_cast<float>(barTop));
    glVertex2f(filledTo, static_cast<float>(barBottom));
    glEnd();

    // These pops must match the two pushes above so that the caller's projection and modelview
    // matrices come back unchanged.
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();

    owner->window->swapBuffers();
}
