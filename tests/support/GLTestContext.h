#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "media/GLWindow.h"
#include "render/Renderer.h"

// A hidden window with a current GL context of a chosen size, for drawing and reading pixels
// back, made by the player's own window code: its projection and state (perspective, depth test
// on) are the player's.
class GLTestContext {
public:
    using Rgb = std::array<int, 3>;

    GLTestContext(int width, int height, int bits = 32);

    int width() const { return window.width; }
    int height() const { return window.height; }

    // Pixel at window coordinates (origin bottom left), read from the back buffer.
    Rgb pixel(int x, int y) const;
    // The whole back buffer as RGB rows, bottom row first.
    std::vector<std::uint8_t> readRgb() const;

private:
    GLWindow window;
};

// Pixel at window coordinates of whatever context is current, from its read buffer.
GLTestContext::Rgb readPixel(int x, int y);

// The 16 values, column by column, of the current renderer's projection or modelview.
std::array<float, 16> currentMatrix(render::MatrixMode which);

// True when every channel of actual is within tolerance of expected.
bool near(const GLTestContext::Rgb& actual, const GLTestContext::Rgb& expected, int tolerance = 2);
