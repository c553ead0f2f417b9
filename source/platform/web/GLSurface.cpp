// The platform layer's window for the page: the canvas with a plain WebGL 2 context, which the
// renderer draws on as on OpenGL ES 3.0. Fullscreen is the page's own request, made from a click.
#include "platform/GLSurface.h"

#include <emscripten.h>
#include <emscripten/html5.h>
#include <emscripten/html5_webgl.h>

#include <cstdint>
#include <string>

#include "platform/web/WebFrames.h"

namespace {

// Looked up anew for every surface: the page puts a fresh canvas in after a lost context.
constexpr const char* CanvasTarget = "#canvas";

EM_JS(int, webIsFullscreen, (), { return document.fullscreenElement ? 1 : 0; });

EMSCRIPTEN_WEBGL_CONTEXT_HANDLE createContext(int width, int height)
{
    if (emscripten_set_canvas_element_size(CanvasTarget, width, height) != EMSCRIPTEN_RESULT_SUCCESS) {
        return 0;
    }
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.majorVersion = 2;
    attributes.minorVersion = 0;
    // No alpha channel, as the desktop window has none; depth and stencil as the effects use them.
    attributes.alpha = EM_FALSE;
    attributes.depth = EM_TRUE;
    attributes.stencil = EM_TRUE;
    attributes.antialias = EM_FALSE;
    attributes.preserveDrawingBuffer = EM_FALSE;
    return emscripten_webgl_create_context(CanvasTarget, &attributes);
}

EMSCRIPTEN_WEBGL_CONTEXT_HANDLE handleOf(void* context)
{
    return static_cast<EMSCRIPTEN_WEBGL_CONTEXT_HANDLE>(reinterpret_cast<std::intptr_t>(context));
}

} // namespace

namespace platform {

// A page has WebGL 2 only: OpenGL ES 3.0 whatever was asked for.
GLApi defaultGLApi() { return GLApi::Es; }
void chooseGLApi(GLApi) {}

std::unique_ptr<GLSurface> GLSurface::create(const SurfaceOptions& options, std::string* error,
                                             SurfaceFailure* failure)
{
    const auto fail = [&](SurfaceFailure step, const char* reason) {
        if (failure != nullptr) {
            *failure = step;
        }
        if (error != nullptr) {
            *error = reason;
        }
        return std::unique_ptr<GLSurface>();
    };
    const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = createContext(options.width, options.height);
    if (context <= 0) {
        return fail(SurfaceFailure::Context, "This browser offers no WebGL 2 context");
    }
    // From here the surface owns the context, and destroys it on failure too.
    std::unique_ptr<GLSurface> surface(new GLSurface());
    surface->context = reinterpret_cast<void*>(static_cast<std::intptr_t>(context));
    surface->contextApi = GLApi::Es;
    if (!surface->makeCurrent()) {
        return fail(SurfaceFailure::Activate, "The WebGL 2 context cannot be made current");
    }
    if (failure != nullptr) {
        *failure = SurfaceFailure::None;
    }
    return surface;
}

GLSurface::~GLSurface()
{
    if (context != nullptr) {
        emscripten_webgl_destroy_context(handleOf(context));
    }
}

bool GLSurface::makeCurrent()
{
    return emscripten_webgl_make_context_current(handleOf(context)) == EMSCRIPTEN_RESULT_SUCCESS;
}

bool GLSurface::releaseContext() { return emscripten_webgl_make_context_current(0) == EMSCRIPTEN_RESULT_SUCCESS; }

// WebGL shows what was drawn once the page hands control back to the browser.
void GLSurface::swap() { web::presentFrame(); }

bool GLSurface::setFullscreen(bool, int, int, int, std::string*) { return true; }
bool GLSurface::isFullscreen() const { return webIsFullscreen() != 0; }

void shutdownVideo() {}
bool hasDisplayMode(int, int, int) { return true; }

} // namespace platform
