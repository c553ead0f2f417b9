#pragma once

#include <memory>

#include "effects/Stage.h"
#include "media/FrameLayout.h"

class GLWindow;
class RenderTarget;
struct RunOptions;

// Where each frame is drawn: the window itself, or, for a frame of another size than the
// script's or supersampled, a render target of the layout's render size, which a recording
// reads back and a sized live window shows at each swap.
class FrameTarget {
public:
    // shownInWindow: a live run in a window of the size asked for, which shows the render target
    // and lays the picture out anew when the window changes size.
    FrameTarget(GLWindow& window, const RunOptions& options, bool shownInWindow);
    ~FrameTarget();
    FrameTarget(const FrameTarget&) = delete;
    FrameTarget& operator=(const FrameTarget&) = delete;

    // Before the window opens: the frame laid out as the options ask.
    void layOut();
    // After the launch dialog, which sets 1024 x 768: a window that shows the picture opens at
    // the frame's size.
    void sizeWindow();
    // Once the window exists; false, after the message, when the GL cannot draw the frame.
    bool open();
    // Releases the render target while the GL context exists; the window no longer shows it.
    void close();

    // What the effects draw into, and the script's pixels scaled to it.
    WindowSize size() const;
    ScriptScale scriptScale() const;
    // Where the drawn picture goes in each frame.
    const FrameLayout& layout() const { return frame; }
    // Set when open failed because the frame asked for is larger than the GL draws.
    bool sizeRefused() const { return refused; }

private:
    void drawIntoCanvas();
    void showCanvas();
    void refitCanvas(int width, int height);

    GLWindow& window;
    const RunOptions& options;
    bool shownInWindow;
    FrameLayout frame;
    // Null: frames are drawn into the window.
    std::unique_ptr<RenderTarget> canvas;
    bool refused = false;
};
