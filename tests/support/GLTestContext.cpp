#include "support/GLTestContext.h"

#include <GL/gl.h>

#include <cstdlib>
#include <stdexcept>

GLTestContext::GLTestContext(int width, int height, int bits)
{
    window.width = width;
    window.height = height;
    window.bits = bits;
    window.fullscreen = false;
    window.hidden = true;
    if (!window.create()) {
        throw std::runtime_error("no GL context (the reason is on stderr)");
    }
    // Tests read and write pixels tightly packed, from the buffer they draw into.
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
}

GLTestContext::Rgb GLTestContext::pixel(int x, int y) const
{
    return readPixel(x, y);
}

GLTestContext::Rgb readPixel(int x, int y)
{
    unsigned char rgb[3] = {0, 0, 0};
    glReadPixels(x, y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    return {rgb[0], rgb[1], rgb[2]};
}

std::vector<std::uint8_t> GLTestContext::readRgb() const
{
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width()) * static_cast<std::size_t>(height()) * 3);
    glReadPixels(0, 0, width(), height(), GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

std::array<float, 16> currentMatrix(unsigned int which)
{
    std::array<float, 16> values{};
    glGetFloatv(which, values.data());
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
