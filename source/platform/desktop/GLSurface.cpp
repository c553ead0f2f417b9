#include "platform/GLSurface.h"

#include <cstdlib>
#include <optional>

#include <SDL.h>

#include "platform/DisplayEnvironment.h"
#include "platform/ProgramIcon.h"

namespace platform {

namespace {

bool initVideo(std::string* error)
{
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
        return true;
    }
    // Closing the window is reported as a close event; the quit message comes from whoever
    // handles it, as with every other window message.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // An empty poll means an empty queue, not the end of one round of pumping.
    SDL_SetHint(SDL_HINT_POLL_SENTINEL, "0");
    if (!displayNamed()) {
        // Nothing to connect to: skip the window systems' own complaints.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        // No display: fall back to the offscreen driver explicitly.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            *error = SDL_GetError();
            return false;
        }
    }
    // The GL driver stays loaded from here on: SDL would otherwise unload and reload it with
    // every last window closed and new one made. A failure shows when the window is made.
    SDL_GL_LoadLibrary(nullptr);
    return true;
}

std::optional<GLApi> chosenApi;

void requestPixelFormat(int bits, GLApi api)
{
    const bool sixteen = bits == 16;
    SDL_GL_ResetAttributes();
    if (api == GLApi::Es) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    } else {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    }
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, sixteen ? 5 : 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, sixteen ? 6 : 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, sixteen ? 5 : 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
}

bool depthMatches(const SDL_DisplayMode& mode, int bits)
{
    const int modeBits = static_cast<int>(SDL_BITSPERPIXEL(mode.format));
    return bits == 16 ? modeBits <= 16 : modeBits >= 24;
}

// A width x height mode of the first display, of the asked depth when there is one. X servers
// cannot change their depth, so a mode of the right size at another depth serves as well: the
// GL context keeps the colour bits asked for either way.
bool findDisplayMode(int width, int height, int bits, SDL_DisplayMode* found)
{
    bool any = false;
    const int count = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode{};
        if (SDL_GetDisplayMode(0, i, &mode) != 0 || mode.w != width || mode.h != height) {
            continue;
        }
        if (!any || depthMatches(mode, bits)) {
            *found = mode;
            any = true;
        }
        if (depthMatches(mode, bits)) {
            break;
        }
    }
    SDL_DisplayMode desktop{};
    if (!any && SDL_GetDesktopDisplayMode(0, &desktop) == 0 && desktop.w == width && desktop.h == height) {
        *found = desktop;
        any = true;
    }
    // The mode names its size and depth only; the refresh rate is the display's choice.
    found->refresh_rate = 0;
    return any;
}

// Tells a format the display cannot give apart from a window that cannot be made at all.
bool plainWindowWorks(const SurfaceOptions& options)
{
    SDL_Window* probe = SDL_CreateWindow(options.title.c_str(), 0, 0, options.width, options.height, SDL_WINDOW_HIDDEN);
    if (probe == nullptr) {
        return false;
    }
    SDL_DestroyWindow(probe);
    return true;
}

std::unique_ptr<GLSurface> failWith(SurfaceFailure step, SurfaceFailure* failure, std::string* error,
                                    const std::string& reason)
{
    *failure = step;
    *error = reason;
    return nullptr;
}

} // namespace

GLApi defaultGLApi()
{
    if (chosenApi) {
        return *chosenApi;
    }
    const char* asked = std::getenv("DEMOPLAYER_GL");
    return asked != nullptr && std::string(asked) == "es" ? GLApi::Es : GLApi::Desktop;
}

void chooseGLApi(GLApi api)
{
    chosenApi = api;
}

void shutdownVideo()
{
    SDL_Quit();
}

bool hasDisplayMode(int width, int height, int bits)
{
    std::string ignored;
    SDL_DisplayMode mode{};
    return initVideo(&ignored) && findDisplayMode(width, height, bits, &mode);
}

std::unique_ptr<GLSurface> GLSurface::create(const SurfaceOptions& options, std::string* error,
                                             SurfaceFailure* failure)
{
    std::string ignoredError;
    SurfaceFailure ignoredFailure = SurfaceFailure::None;
    error = error != nullptr ? error : &ignoredError;
    failure = failure != nullptr ? failure : &ignoredFailure;
    *failure = SurfaceFailure::None;
    if (!initVideo(error)) {
        return failWith(SurfaceFailure::VideoInit, failure, error, *error);
    }
    if (options.fullscreen && !hasDisplayMode(options.width, options.height, options.bits)) {
        return failWith(SurfaceFailure::FullscreenMode, failure, error,
                        "no " + std::to_string(options.width) + "x" + std::to_string(options.height) + " display mode");
    }
    requestPixelFormat(options.bits, options.api);
    const Uint32 flags = SDL_WINDOW_OPENGL | (options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN) |
                         (options.resizable ? SDL_WINDOW_RESIZABLE : 0);
    SDL_Window* window = SDL_CreateWindow(options.title.c_str(), 0, 0, options.width, options.height, flags);
    if (window == nullptr) {
        const std::string reason = SDL_GetError();
        return failWith(plainWindowWorks(options) ? SurfaceFailure::PixelFormat : SurfaceFailure::Window, failure,
                        error, reason);
    }
    std::unique_ptr<GLSurface> surface(new GLSurface());
    surface->window = window;
    applyProgramIcon(window);
    surface->contextApi = options.api;
    surface->context = SDL_GL_CreateContext(window);
    if (surface->context == nullptr && options.api == GLApi::Desktop) {
        // A device without desktop GL may still have GLES.
        requestPixelFormat(options.bits, GLApi::Es);
        surface->contextApi = GLApi::Es;
        surface->context = SDL_GL_CreateContext(window);
    }
    if (surface->context == nullptr) {
        return failWith(SurfaceFailure::Context, failure, error, SDL_GetError());
    }
    if (!surface->makeCurrent()) {
        return failWith(SurfaceFailure::Activate, failure, error, SDL_GetError());
    }
    if (options.fullscreen && !surface->setFullscreen(true, options.width, options.height, options.bits, error)) {
        *failure = SurfaceFailure::FullscreenMode;
        return nullptr;
    }
    if (!options.hidden) {
        SDL_RaiseWindow(window);
    }
    return surface;
}

GLSurface::~GLSurface()
{
    if (isFullscreen()) {
        SDL_ShowCursor(SDL_ENABLE);
    }
    if (context != nullptr) {
        SDL_GL_MakeCurrent(static_cast<SDL_Window*>(window), nullptr);
        SDL_GL_DeleteContext(context);
    }
    if (window != nullptr) {
        // Destroying a fullscreen window puts the desktop's display mode back.
        SDL_DestroyWindow(static_cast<SDL_Window*>(window));
    }
}

bool GLSurface::makeCurrent()
{
    return SDL_GL_MakeCurrent(static_cast<SDL_Window*>(window), context) == 0;
}

bool GLSurface::releaseContext()
{
    return SDL_GL_MakeCurrent(static_cast<SDL_Window*>(window), nullptr) == 0;
}

void GLSurface::swap()
{
    SDL_GL_SwapWindow(static_cast<SDL_Window*>(window));
}


bool GLSurface::setFullscreen(bool on, int width, int height, int bits, std::string* error)
{
    auto* sdlWindow = static_cast<SDL_Window*>(window);
    if (!on) {
        if (SDL_SetWindowFullscreen(sdlWindow, 0) != 0) {
            *error = SDL_GetError();
            return false;
        }
        SDL_SetWindowSize(sdlWindow, width, height);
        SDL_ShowCursor(SDL_ENABLE);
        return true;
    }
    SDL_DisplayMode mode{};
    if (!findDisplayMode(width, height, bits, &mode)) {
        *error = "no " + std::to_string(width) + "x" + std::to_string(height) + " display mode";
        return false;
    }
    if (SDL_SetWindowDisplayMode(sdlWindow, &mode) != 0 || SDL_SetWindowFullscreen(sdlWindow, SDL_WINDOW_FULLSCREEN) != 0) {
        *error = SDL_GetError();
        return false;
    }
    SDL_ShowCursor(SDL_DISABLE);
    return true;
}

bool GLSurface::isFullscreen() const
{
    return window != nullptr &&
           (SDL_GetWindowFlags(static_cast<SDL_Window*>(window)) & SDL_WINDOW_FULLSCREEN) != 0;
}

} // namespace platform
