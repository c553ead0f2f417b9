#include "support/GLTestContext.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

GLTestContext::GLTestContext(int width, int height, int bits) : w(width), h(height)
{
    platform::SurfaceOptions options;
    options.title = "test";
    options.width = width;
    options.height = height;
    options.bits = bits;
    options.hidden = true;
    std::string error;
    surface = platform::GLSurface::create(options, &error);
    if (!surface) {
        throw std::runtime_error("no GL context: " + error);
    }
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45.0, static_cast<double>(width) / (height == 0 ? 1 : height), 1.0, 1000.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glShadeModel(GL_SMOOTH);
    glClearColor(0.0f, 0.0f, 0.0f, 0.5f);
    glClearDepth(1.0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
}

GLTestContext::~GLTestContext() = default;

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
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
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
