#pragma once

#include <memory>
#include <string>

namespace platform {

struct SurfaceOptions {
    std::string title;
    int width = 640;
    int height = 480;
    int bits = 32;   // 16 asks for 5-6-5 colour, 32 for 8-8-8; never an alpha channel
    bool hidden = false;
};

// One window with a current compatibility-profile GL context (double buffered, 16-bit depth).
// Without a display SDL's offscreen driver stands in, so every path works headless.
class GLSurface {
public:
    // Null on failure, with the reason in *error.
    static std::unique_ptr<GLSurface> create(const SurfaceOptions& options, std::string* error);
    ~GLSurface();
    GLSurface(const GLSurface&) = delete;
    GLSurface& operator=(const GLSurface&) = delete;

    bool makeCurrent();
    void swap();
    static void* getProcAddress(const char* name);

    void* nativeWindow() const { return window; }

private:
    GLSurface() = default;
    void* window = nullptr;  // SDL_Window
    void* context = nullptr; // SDL_GLContext
};

} // namespace platform
