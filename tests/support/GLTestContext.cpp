/*
 * Wraps the player's own GLWindow as a hidden, windowed test surface and reads pixels and matrices
 * back through render::current(), the renderer of whatever context is current. pixel() and
 * readRgb() go through that renderer, not through the window member, so they read this context
 * only while it is the current one. currentMatrix and near are free helpers for comparing what was
 * drawn.
 */
#include "support/GLTestContext.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include <glm/gtc/type_ptr.hpp>

#include "render/Renderer.h"

GLTestContext::GLTestContext(int width, int height, int bits)
{
    window.width = width;
    window.height = height;
    window.bits = bits;
    window.fullscreen = false;
    window.hidden = true;
    // A failed create() leaves no context to draw in, so the constructor throws rather than yield
    // an object whose reads return nothing.
    if (!window.create()) {
        throw std::runtime_error("no GL context (the reason is on stderr)");
    }
}

GLTestContext::Rgb GLTestContext::pixel(int x, int y) const
{
    return readPixel(x, y);
}

GLTestContext::Rgb readPixel(int x, int y)
{
    unsigned char rgb[3] = {0, 0, 0};
    render::current().readPixels({x, y, 1, 1}, false, rgb);
    return {rgb[0], rgb[1], rgb[2]};
}

std::vector<std::uint8_t> GLTestContext::readRgb() const
{
    // Three bytes per pixel, with no row padding: a 4 x 2 context gives 24 bytes.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width()) * static_cast<std::size_t>(height()) * 3);
    render::current().readPixels({0, 0, width(), height()}, false, pixels.data());
    return pixels;
}

std::array<float, 16> currentMatrix(render::MatrixMode which)
{
    const render::Renderer& renderer = render::current();
    const render::Matrix& matrix = which == render::MatrixMode::Projection ? renderer.projection() : renderer.modelView();
    std::array<float, 16> values{};
    const float* entries = glm::value_ptr(matrix);
    std::copy(entries, entries + values.size(), values.begin());
    return values;
}

bool near(const GLTestContext::Rgb& actual, const GLTestContext::Rgb& expected, int tolerance)
{
    for (std::size_t i = 0; i < actual.size(); ++i) {
        if (std::abs(actual[i] - expected[i]) > tolerance) {
            return false;
        }
    }
    return true;
}
