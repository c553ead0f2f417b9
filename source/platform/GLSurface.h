#pragma once

#include <memory>
#include <string>

namespace platform {

// Which GL the context speaks: OpenGL 3.3 core, or OpenGL ES 3.0 (what GLES-only devices and the
// browser's WebGL 2 have).
enum class GLApi { Desktop, Es };

// Desktop, unless `--gl es` or DEMOPLAYER_GL=es in the environment asks for ES.
GLApi defaultGLApi();

struct SurfaceOptions {
    std::string title;
    int width = 640;
    int height = 480;
    int bits = 32;   // 16 asks for 5-6-5 colour, 32 for 8-8-8; never an alpha channel
    bool hidden = false;
    bool fullscreen = false; // switch the display to width x height first
    bool resizable = false;  // the user may change the window's size
    GLApi api = defaultGLApi();
};

// The step at which making a surface failed.
enum class SurfaceFailure {
    None,
    VideoInit,      // no video system at all
    FullscreenMode, // the display offers no width x height mode
    PixelFormat,    // a plain window works, but not one with the GL format asked for
    Window,
    Context,
    Activate,       // the context exists but cannot be made current
};

// One window with a current GL context (double buffered, 16-bit depth): OpenGL 3.3 core, or
// OpenGL ES 3.0 when asked or when the device has no desktop GL. Without a display SDL's
// offscreen driver stands in, so every path works headless.
class GLSurface {
public:
    // Null on failure, with the reason in *error and the failed step in *failure.
    static std::unique_ptr<GLSurface> create(const SurfaceOptions& options, std::string* error,
                                             SurfaceFailure* failure = nullptr);
    ~GLSurface();
    GLSurface(const GLSurface&) = delete;
    GLSurface& operator=(const GLSurface&) = delete;

    bool makeCurrent();
    // Leaves no context current; false when the window system refuses.
    bool releaseContext();
    void swap();
    // The GL the context speaks.
    GLApi api() const { return contextApi; }

    // Switches the display mode and the window on or off fullscreen, keeping the window and
    // its context (and so every GL object made in it). The mouse pointer hides while
    // fullscreen. False, with the reason, when the mode cannot be set.
    bool setFullscreen(bool on, int width, int height, int bits, std::string* error);
    bool isFullscreen() const;

    void* nativeWindow() const { return window; }

private:
    GLSurface() = default;
    void* window = nullptr;  // SDL_Window
    void* context = nullptr; // SDL_GLContext
    GLApi contextApi = GLApi::Desktop;
};

// Makes `--gl es` the choice of every surface made from now on.
void chooseGLApi(GLApi api);

// Ends the window system's session; the last thing the program does with it.
void shutdownVideo();

// True when the display has a width x height mode (the closest depth to bits is used).
bool hasDisplayMode(int width, int height, int bits);

} // namespace platform
