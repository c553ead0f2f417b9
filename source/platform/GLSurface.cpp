/*
 * Builds the SDL window and GL context behind a GLSurface in a fixed order: video subsystem,
 * requested pixel format, window, context, then making the context current. The video subsystem
 * falls back to the offscreen driver when a normal start fails. A failure at any step returns null
 * with SDL's error text, and the destructor frees whatever part already exists. The remaining
 * methods pass straight through to SDL for the window and context the surface holds.
 */
#include "platform/GLSurface.h"

#include <SDL.h>

namespace platform {

namespace {

bool initVideo(std::string* error)
{
    // Video that is already up, as for a second surface, is used as it is.
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
        return true;
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
        return true;
    }
    // No display: fall back to the offscreen driver explicitly.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
        return true;
    }
    *error = SDL_GetError();
    return false;
}

void requestPixelFormat(int bits)
{
    // Only exactly 16 gives 5-6-5; any other value, 24 as well as 32, asks for 8-8-8.
    const bool sixteen = bits == 16;
    // Clears attributes an earlier request set, so each surface starts from SDL's defaults.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, sixteen ? 5 : 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, sixteen ? 6 : 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, sixteen ? 5 : 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
}

} // namespace

std::unique_ptr<GLSurface> GLSurface::create(const SurfaceOptions& options, std::string* error)
{
    std::string ignored;
    // Points a null error at a local string so every later step can write through it.
    if (error == nullptr) {
        error = &ignored;
    }
    if (!initVideo(error)) {
        return nullptr;
    }
    requestPixelFormat(options.bits);
    Uint32 flags = SDL_WINDOW_OPENGL | (options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
    SDL_Window* window = SDL_CreateWindow(options.title.c_str(), 0, 0, options.width, options.height, flags);
    if (window == nullptr) {
        *error = SDL_GetError();
        return nullptr;
    }
    // Owned from here on: an early return below destroys the half-made surface, and the destructor
    // skips handles still null.
    std::unique_ptr<GLSurface> surface(new GLSurface());
    surface->window = window;
    surface->context = SDL_GL_CreateContext(window);
    if (surface->context == nullptr) {
        *error = SDL_GetError();
        return nullptr;
    }
    if (!surface->makeCurrent()) {
        *error = SDL_GetError();
        return nullptr;
    }
    return surface;
}

GLSurface::~GLSurface()
{
    if (context != nullptr) {
        SDL_GL_MakeCurrent(static_cast<SDL_Window*>(window), nullptr);
        SDL_GL_DeleteContext(context);
    }
    if (window != nullptr) {
        SDL_DestroyWindow(static_cast<SDL_Window*>(window));
    }
}

bool GLSurface::makeCurrent()
{
    return SDL_GL_MakeCurrent(static_cast<SDL_Window*>(window), context) == 0;
}

void GLSurface::swap()
{
    SDL_GL_SwapWindow(static_cast<SDL_Window*>(window));
}

void* GLSurface::getProcAddress(const char* name)
{
    return SDL_GL_GetProcAddress(name);
}

} // namespace platform
