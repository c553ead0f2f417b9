#pragma once

#include <array>
#include <cstdint>

namespace platform {
class GLSurface;
}

// Windows virtual-key numbers of the keys the main loop reads.
namespace VirtualKey {
constexpr int F1 = 0x70;
constexpr int F3 = 0x72;
constexpr int F4 = 0x73;
constexpr int F5 = 0x74;
constexpr int F6 = 0x75;
constexpr int F8 = 0x77;
constexpr int Escape = 0x1B;
} // namespace VirtualKey

// The one window record: every display setting of the run and the key table.
class GLWindow {
public:
    GLWindow();
    ~GLWindow();
    GLWindow(const GLWindow&) = delete;
    GLWindow& operator=(const GLWindow&) = delete;

    bool showLaunchDialog();
    bool create();
    void destroy();
    static void resizeScene(std::int32_t width, std::int32_t height);
    static bool initScene();
    void swapBuffers();

    // The SDL window and GL context standing in for hWnd, hDC and hRC.
    platform::GLSurface* hWnd = nullptr;

    char title[80];
    std::int32_t bits = 32;
    std::int32_t width = 640;
    std::int32_t height = 480;
    bool fullscreen = false;
    bool sound = false;
    bool log = false;
    bool active = false;
    std::array<bool, 256> keys{};
};

extern GLWindow* currentWindow;
