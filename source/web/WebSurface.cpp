// The platform layer's window for the page: the canvas with a WebGL 2 context under the legacy
// GL emulation. Fullscreen is the page's own request, made from a click.
#include "platform/GLSurface.h"

#define DEMOPLAYER_FRONT_GL_INSIDE
#include <GL/gl.h>
#include <emscripten.h>
#include <emscripten/html5_webgl.h>

#include <cstdint>
#include <string>

#include "web/WebFrames.h"
#include "web/gl/FrontGL.h"
#include "web/gl/FrontShaders.h"

namespace {

EM_JS(int, webCreateContext, (int width, int height), {
    const canvas = Module.canvas;
    canvas.width = width;
    canvas.height = height;
    // No alpha channel, as on the desktop; the emulation needs stencil and depth as GL has them.
    const context = Module.createContext(canvas, true, true,
        {majorVersion: 2, minorVersion: 0, alpha: false, depth: true, stencil: true, antialias: false,
         preserveDrawingBuffer: false});
    return context ? 1 : 0;
});

EM_JS(int, webIsFullscreen, (), { return document.fullscreenElement ? 1 : 0; });

} // namespace

namespace platform {

std::unique_ptr<GLSurface> GLSurface::create(const SurfaceOptions& options, std::string* error,
                                             SurfaceFailure* failure)
{
    if (webCreateContext(options.width, options.height) == 0) {
        if (error != nullptr) {
            *error = "This browser offers no WebGL 2 context";
        }
        if (failure != nullptr) {
            *failure = SurfaceFailure::Context;
        }
        return nullptr;
    }
    std::unique_ptr<GLSurface> surface(new GLSurface());
    surface->context = reinterpret_cast<void*>(static_cast<std::intptr_t>(emscripten_webgl_get_current_context()));
    return surface;
}

GLSurface::~GLSurface() = default;

bool GLSurface::makeCurrent() { return true; }
bool GLSurface::releaseContext() { return true; }

void GLSurface::swap() { web::presentFrame(); }

// The shader effect's sources pass through the front layer on their way to the emulation.
void* GLSurface::getProcAddress(const char* name)
{
    const std::string wanted = name;
    if (wanted == "glShaderSource") {
        return reinterpret_cast<void*>(&front_glShaderSourceEntry);
    }
    if (wanted == "glCreateShader") {
        return reinterpret_cast<void*>(&front_glCreateShaderEntry);
    }
    // The emulation has the multitexture calls under their core names only.
    if (wanted == "glActiveTextureARB") {
        return reinterpret_cast<void*>(&glActiveTexture);
    }
    if (wanted == "glClientActiveTextureARB") {
        return reinterpret_cast<void*>(&glClientActiveTexture);
    }
    if (wanted == "glMultiTexCoord2fARB") {
        return reinterpret_cast<void*>(&front_glMultiTexCoord2fEntry);
    }
    return emscripten_webgl_get_proc_address(name);
}

bool GLSurface::setFullscreen(bool, int, int, int, std::string*) { return true; }
bool GLSurface::isFullscreen() const { return webIsFullscreen() != 0; }

void shutdownVideo() {}
bool hasDisplayMode(int, int, int) { return true; }

} // namespace platform
