/*
 * Keeps the single window record through its life: the launch dialog sets up the run, create opens
 * the GL surface and renderer, windowProc feeds key and activation flags that the main loop drains
 * with takeKey, and destroy tears everything down. create, toggleFullscreen and resize events all
 * end in the same projection and GL state setup. When setting up a fullscreen mode fails, the user
 * is asked whether to use a window instead, and the answer decides whether the program continues.
 * The beforeSwap and resized hooks let a caller that draws off-window take over showing the
 * picture and handling size changes.
 */
#include "media/GLWindow.h"

#include <cstdio>
#include <cstring>
#include <exception>

#include "platform/DialogView.h"
#include "platform/GLSurface.h"
#include "platform/MessageBox.h"
#include "platform/WindowEvents.h"
#include "render/Renderer.h"

namespace {

constexpr const char* WindowTitle = "Zazezoviv Udurerovez 1.5";
constexpr const char* ErrorCaption = "ERROR";
constexpr const char* ShutdownCaption = "SHUTDOWN ERROR";
constexpr const char* FallbackCaption = "Aurel GL";
constexpr const char* FallbackQuestion =
    "The Requested Fullscreen Mode Is Not Supported By\nYour Video Card. Use Windowed Mode Instead?";
constexpr const char* ClosingText = "Program Will Now Close.";

// Window, FullscreenMode and None have no message of their own and fall through to the generic
// text below.
const char* failureText(platform::SurfaceFailure failure)
{
    switch (failure) {
    case platform::SurfaceFailure::VideoInit:
        return "Failed To Register The Window Class.";
    case platform::SurfaceFailure::PixelFormat:
        return "Can't Find A Suitable PixelFormat.";
    case platform::SurfaceFailure::Context:
        return "Can't Create A GL Rendering Context.";
    case platform::SurfaceFailure::Activate:
        return "Can't Activate The GL Rendering Context.";
    case platform::SurfaceFailure::Window:
    case platform::SurfaceFailure::FullscreenMode:
    case platform::SurfaceFailure::None:
        break;
    }
    return "Window Creation Error.";
}

void reportFailure(const char* text, const std::string& reason)
{
    platform::showMessage(ErrorCaption, text, platform::MessageIcon::Exclamation);
    if (!reason.empty()) {
        std::fprintf(stderr, "demoplayer: %s\n", reason.c_str());
    }
}

// The keys the main loop reacts to. Their release is ignored in windowProc, so a quick tap still
// counts.
bool isLoopKey(int key)
{
    for (int loopKey : {VirtualKey::F1, VirtualKey::F3, VirtualKey::F4, VirtualKey::F5, VirtualKey::F6, VirtualKey::F8,
                        VirtualKey::Escape, VirtualKey::F2, VirtualKey::F9, VirtualKey::Backspace, VirtualKey::PageUp,
                        VirtualKey::PageDown, VirtualKey::Home, VirtualKey::Left, VirtualKey::Right, VirtualKey::Comma,
                        VirtualKey::Period, VirtualKey::BracketOpen, VirtualKey::BracketClose, VirtualKey::Up,
                        VirtualKey::Down, VirtualKey::Minus, VirtualKey::Equals}) {
        if (key == loopKey) {
            return true;
        }
    }
    return false;
}

bool askWithMessageBox(const std::string& caption, const std::string& text)
{
    return platform::askYesNo(caption, text, platform::MessageIcon::Exclamation);
}

} // namespace

GLWindow::GLWindow() : askWindowedInstead(askWithMessageBox)
{
    std::memset(title, 0, sizeof(title));
    // Copies at most 79 characters into a zeroed buffer, so the title always ends in a NUL.
    std::strncpy(title, WindowTitle, sizeof(title) - 1);
}

GLWindow::~GLWindow() = default;

bool GLWindow::showLaunchDialog()
{
    std::string error;
    std::optional<int> result;
    if (runLaunchDialog) {
        result = runLaunchDialog(*this, &error);
    } else {
        error = "this program has no launch dialog";
    }
    dialogShown = result.has_value();
    if (!dialogShown) {
        std::fprintf(stderr, "demoplayer: cannot show the launch dialog: %s\n", error.c_str());
    }
    // A dialog that could not run leaves result empty, which never equals DialogOk, so active
    // stays false.
    active = result == platform::DialogOk;
    return active;
}

bool GLWindow::takeKey(int key)
{
    // key must lie in 0..255, the size of the key table. Reading a key clears it, so each press is
    // acted on once.
    bool& flag = keys[static_cast<std::size_t>(key)];
    const bool pressed = flag;
    flag = false;
    return pressed;
}

// After a fullscreen mode could not be set: a window if the user agrees, else the end.
bool GLWindow::fallBackToWindow()
{
    // If the user agrees, fullscreen is cleared, so the next attempt in create, or the retry in
    // toggleFullscreen, asks for a window.
    if (askWindowedInstead(FallbackCaption, FallbackQuestion)) {
        fullscreen = false;
        return true;
    }
    platform::showMessage(ErrorCaption, ClosingText, platform::MessageIcon::Stop);
    return false;
}

bool GLWindow::create()
{
    platform::SurfaceOptions options;
    options.title = title;
    options.width = width;
    options.height = height;
    options.bits = bits;
    options.hidden = hidden;
    options.resizable = resizable;
    // Loops only while the failure is a fullscreen mode the user agreed to give up. Any other
    // failure ends create with its message.
    for (;;) {
        options.fullscreen = fullscreen;
        std::string error;
        platform::SurfaceFailure failure = platform::SurfaceFailure::None;
        surface = platform::GLSurface::create(options, &error, &failure);
        if (surface) {
            break;
        }
        if (failure != platform::SurfaceFailure::FullscreenMode) {
            reportFailure(failureText(failure), error);
            return false;
        }
        std::fprintf(stderr, "demoplayer: %s\n", error.c_str());
        if (!fallBackToWindow()) {
            return false;
        }
    }
    try {
        // The renderer is made after the surface, in its context. If it fails, the surface is
        // released too, so create leaves nothing half made.
        renderer = std::make_unique<render::Renderer>();
    } catch (const std::exception& failure) {
        reportFailure("Can't Create A GL Rendering Context.", failure.what());
        surface.reset();
        return false;
    }
    // A window that has just been shown is active, as its first activation would say.
    active = true;
    // This calls the static resizeScene directly, so the resized hook is not used for the first
    // size.
    resizeScene(width, height);
    initScene();
    return true;
}

void GLWindow::destroy()
{
    if (!surface) {
        return;
    }
    // The renderer draws in the surface's context, so it goes before that context is released.
    renderer.reset();
    // Leaving fullscreen, the desktop's mode and the pointer come back with the window's end.
    if (!surface->releaseContext()) {
        platform::showMessage(ShutdownCaption, "Release Of DC And RC Failed.", platform::MessageIcon::Information);
    }
    surface.reset();
}

void GLWindow::resizeScene(std::int32_t width, std::int32_t height)
{
    // A height of 0 would divide by zero in the aspect, so it is raised to 1. For example, 640x480
    // gives an aspect of 1.333.
    if (height == 0) {
        height = 1;
    }
    resizeScene(width, height, static_cast<double>(width) / static_cast<double>(height));
}

void GLWindow::resizeScene(std::int32_t width, std::int32_t height, double aspect)
{
    render::Renderer& renderer = render::current();
    renderer.viewport(0, 0, width, height);
    renderer.matrixMode(render::MatrixMode::Projection);
    renderer.loadIdentity();
    renderer.perspective(45.0, aspect, 1.0, 1000.0);
    renderer.matrixMode(render::MatrixMode::ModelView);
    renderer.loadIdentity();
}

bool GLWindow::initScene()
{
    // Smooth shading and perspective-correct interpolation are what the renderer always does.
    render::Renderer& renderer = render::current();
    renderer.clearColor(0.0f, 0.0f, 0.0f, 0.5f);
    renderer.clearDepth(1.0f);
    renderer.enable(render::Capability::DepthTest);
    renderer.depthFunc(render::DepthFunction::LessOrEqual);
    return true;
}

void GLWindow::swapBuffers()
{
    if (beforeSwap) {
        beforeSwap();
    }
    if (renderer) {
        renderer->endFrame();
    }
    if (surface) {
        surface->swap();
    }
}

void GLWindow::windowProc(const platform::WindowEvent& event)
{
    switch (event.kind) {
    case platform::EventKind::Activate:
        // A minimised window counts as inactive.
        active = !event.minimised;
        break;
    case platform::EventKind::Close:
        platform::postQuit();
        break;
    case platform::EventKind::KeyDown:
        // Keys outside 0..255 are dropped, which keeps the table index in range.
        if (event.key >= 0 && static_cast<std::size_t>(event.key) < keys.size()) {
            keys[static_cast<std::size_t>(event.key)] = true;
        }
        break;
    case platform::EventKind::KeyUp:
        // The main loop reads keys only between events, once per frame; when frames are slow
        // a tap's release can arrive before the loop saw the press. Its keys stay set until
        // it has acted on them.
        if (event.key >= 0 && static_cast<std::size_t>(event.key) < keys.size() && !isLoopKey(event.key)) {
            keys[static_cast<std::size_t>(event.key)] = false;
        }
        break;
    case platform::EventKind::Resize:
        fitScene(event.width, event.height);
        break;
    case platform::EventKind::Quit:
    case platform::EventKind::Other:
        break;
    }
}

bool GLWindow::toggleFullscreen()
{
    if (!surface) {
        return false;
    }
    const bool wanted = !fullscreen;
    std::string error;
    // The same surface changes mode, and fullscreen is updated only on success.
    if (surface->setFullscreen(wanted, width, height, bits, &error)) {
        fullscreen = wanted;
    } else {
        std::fprintf(stderr, "demoplayer: %s\n", error.c_str());
        // Failing to leave fullscreen has no fallback, so the program must stop.
        if (!wanted) {
            reportFailure(failureText(platform::SurfaceFailure::Window), {});
            return false;
        }
        if (!fallBackToWindow()) {
            return false;
        }
        // A half-made switch must not leave the window stuck between the two modes.
        surface->setFullscreen(false, width, height, bits, &error);
    }
    // The same steps as a freshly made window gets.
    fitScene(width, height);
    // initScene sets the clear colour, clear depth and depth test again after the mode change.
    initScene();
    return true;
}

void GLWindow::fitScene(std::int32_t newWidth, std::int32_t newHeight)
{
    // When the hook is set it replaces resizeScene completely, so the hook must set up any
    // projection it needs.
    if (resized) {
        resized(newWidth, newHeight);
    } else {
        resizeScene(newWidth, newHeight);
    }
}
