#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform {
class GLSurface;
struct WindowEvent;
} // namespace platform
namespace render {
class Renderer;
} // namespace render

// Windows virtual-key numbers of the keys the main loop reads.
namespace VirtualKey {
constexpr int F1 = 0x70;
constexpr int F3 = 0x72;
constexpr int F4 = 0x73;
constexpr int F5 = 0x74;
constexpr int F6 = 0x75;
constexpr int F8 = 0x77;
constexpr int Escape = 0x1B;
// The demo maker's keys.
constexpr int F2 = 0x71;
constexpr int F9 = 0x78;
constexpr int Backspace = 0x08;
constexpr int PageUp = 0x21;
constexpr int PageDown = 0x22;
constexpr int Home = 0x24;
constexpr int Left = 0x25;
constexpr int Right = 0x27;
constexpr int Up = 0x26;
constexpr int Down = 0x28;
constexpr int Minus = 0xBD;
constexpr int Equals = 0xBB;
constexpr int Comma = 0xBC;
constexpr int Period = 0xBE;
constexpr int BracketOpen = 0xDB;
constexpr int BracketClose = 0xDD;
} // namespace VirtualKey

// The one window record: every display setting of the run and the key table.
class GLWindow {
public:
    using Question = std::function<bool(const std::string& caption, const std::string& text)>;
    // Runs the launch dialog on the record: the button that ended it, or nullopt with the reason.
    using DialogRunner = std::function<std::optional<int>(GLWindow& window, std::string* error)>;

    GLWindow();
    ~GLWindow();
    GLWindow(const GLWindow&) = delete;
    GLWindow& operator=(const GLWindow&) = delete;

    // The launch dialog; true (and active) when the user pressed Start.
    bool showLaunchDialog();
    bool create();
    void destroy();
    static void resizeScene(std::int32_t width, std::int32_t height);
    // The same with the perspective's aspect given: a picture drawn out of its shape keeps it.
    static void resizeScene(std::int32_t width, std::int32_t height, double aspect);
    static bool initScene();
    void swapBuffers();

    // Clears a key's flag and tells whether it was set.
    bool takeKey(int key);

    // One event from the queue: keys, activation, size changes and the close box.
    void windowProc(const platform::WindowEvent& event);

    // F1: fullscreen on or off on the same window and GL context, so every texture and
    // display list stays valid. False (after its message) when the program must stop.
    bool toggleFullscreen();

    // The window and its GL context, standing in for hWnd, hDC and hRC.
    std::unique_ptr<platform::GLSurface> surface;
    // What draws in the window's context; made with it, gone before it.
    std::unique_ptr<render::Renderer> renderer;

    char title[80];
    std::int32_t bits = 32;
    std::int32_t width = 640;
    std::int32_t height = 480;
    bool fullscreen = false;
    bool sound = false;
    bool log = false;
    bool active = false;
    // Offline capture draws into a window nobody sees.
    bool hidden = false;
    bool resizable = false;
    std::array<bool, 256> keys{};
    // Whether the launch dialog could be shown at all (false: it failed, not the user).
    bool dialogShown = false;

    // Asks whether to fall back to a window when the fullscreen mode cannot be set; a
    // message box by default, replaced by tests that answer themselves.
    Question askWindowedInstead;
    // The launch dialog lives with the program's front end, which sets this before init.
    DialogRunner runLaunchDialog;
    // Set where the picture is drawn elsewhere than in the window: shows it in the window
    // before each swap, and takes the window's new sizes instead of resizeScene.
    std::function<void()> beforeSwap;
    std::function<void(std::int32_t width, std::int32_t height)> resized;

private:
    bool fallBackToWindow();
    void fitScene(std::int32_t newWidth, std::int32_t newHeight);
};
