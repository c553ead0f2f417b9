/*
 * Chooses whether frames are drawn straight into the window or into a render target of the
 * layout's size, and checks that target against the GL's largest frame before making it. In a
 * shown window it also copies the target to the window at each swap and lays it out again when the
 * window is resized. layOut must run before sizeWindow and open. close clears the window
 * callbacks, which capture this, before the target goes.
 */
#include "demo/player/FrameTarget.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

#include "demo/player/RunOptions.h"
#include "media/GLWindow.h"
#include "media/RenderTarget.h"

namespace {

// Names the values the user gave, and what they come to.
std::string oversizeText(const RunOptions& options, const FrameLayout& layout, int largest)
{
    // given stays empty when neither --size nor --supersample was used; the supersample part is
    // joined with " with " only when a size comes before it.
    std::string given = options.frameSize ? "--size " + std::to_string(options.frameSize->first) + "x" +
                                                std::to_string(options.frameSize->second)
                                          : std::string();
    if (options.supersample != 1) {
        given += (given.empty() ? "" : " with ") + std::string("--supersample ") + std::to_string(options.supersample);
    }
    // A largest side of zero or less is reported as the GL having no frame of its own, not as a
    // size limit.
    const std::string limit = largest > 0 ? "more than the largest frame of this GL, " + std::to_string(largest) +
                                                " x " + std::to_string(largest)
                                          : "and this GL draws into no frame of its own";
    return given + " draws " + std::to_string(layout.renderWidth()) + " x " + std::to_string(layout.renderHeight()) +
           " pixels, " + limit;
}

} // namespace

FrameTarget::FrameTarget(GLWindow& window, const RunOptions& options, bool shownInWindow)
    : window(window), options(options), shownInWindow(shownInWindow)
{
}

FrameTarget::~FrameTarget() = default;

void FrameTarget::layOut()
{
    window.resizable = shownInWindow;
    const auto [width, height] = options.frameSize.value_or(std::make_pair(ScriptPixelsWide, ScriptPixelsHigh));
    frame = layoutFrame(width, height, options.stretch, options.supersample);
}

void FrameTarget::sizeWindow()
{
    if (shownInWindow) {
        window.width = frame.frameWidth;
        window.height = frame.frameHeight;
    }
}

// Everything from the loading screen on draws into the render target, the script's pixels scaled
// to it and the picture kept in its shape.
bool FrameTarget::open()
{
    // With a plain layout and no shown window, no render target is made: canvas stays null, size()
    // gives the window's size and scriptScale() its default.
    if (frame.isPlain() && !shownInWindow) {
        return true;
    }
    const int largest = largestFrameSide();
    // Both sides are held to the one limit; refused lets the caller tell this usage problem from a
    // GL failure.
    if (frame.renderWidth() > largest || frame.renderHeight() > largest) {
        refused = true;
        std::fprintf(stderr, "demoplayer: %s\nTry 'demoplayer --help'.\n", oversizeText(options, frame, largest).c_str());
        return false;
    }
    std::string error;
    canvas = RenderTarget::create(frame.renderWidth(), frame.renderHeight(), window.bits, &error);
    if (!canvas) {
        std::fprintf(stderr, "demoplayer: %s\n", error.c_str());
        return false;
    }
    if (shownInWindow) {
        // These lambdas capture this, so close must clear them before the FrameTarget is
        // destroyed.
        window.beforeSwap = [this] { showCanvas(); };
        window.resized = [this](std::int32_t width, std::int32_t height) { refitCanvas(width, height); };
    }
    drawIntoCanvas();
    return true;
}

void FrameTarget::close()
{
    window.beforeSwap = nullptr;
    window.resized = nullptr;
    canvas.reset();
}

WindowSize FrameTarget::size() const
{
    if (canvas) {
        return {canvas->width(), canvas->height()};
    }
    return {window.width, window.height};
}

ScriptScale FrameTarget::scriptScale() const
{
    if (!canvas) {
        return {};
    }
    // One ratio per axis, so a stretched canvas scales x and y apart.
    return {static_cast<double>(canvas->width()) / ScriptPixelsWide,
            static_cast<double>(canvas->height()) / ScriptPixelsHigh};
}

void FrameTarget::drawIntoCanvas()
{
    canvas->bind();
    GLWindow::resizeScene(canvas->width(), canvas->height(),
                          static_cast<double>(ScriptPixelsWide) / static_cast<double>(ScriptPixelsHigh));
}

void FrameTarget::showCanvas()
{
    const PixelRect& picture = frame.picture;
    // GL counts rows from the bottom, so the top offset becomes a bottom offset: a frame 1080 high
    // with a picture at top 60 and 960 high gives 60.
    canvas->showInWindow(picture.left, frame.frameHeight - picture.top - picture.height);
}

// The window's new size: the picture is laid out in it anew, and drawn from the next frame on at
// its new size; should the GL refuse that, it keeps its size, centred.
void FrameTarget::refitCanvas(int width, int height)
{
    // Sides clamped to at least 1 and no supersampling, so a zero-sized window still yields a
    // layout.
    FrameLayout next = layoutFrame(std::max(width, 1), std::max(height, 1), options.stretch, 1);
    if (next.picture.width != canvas->width() || next.picture.height != canvas->height()) {
        std::string error;
        std::unique_ptr<RenderTarget> resized =
            RenderTarget::create(next.picture.width, next.picture.height, window.bits, &error);
        if (resized) {
            canvas = std::move(resized);
        } else {
            std::fprintf(stderr, "demoplayer: %s; the picture keeps its size\n", error.c_str());
            // The old canvas is centred in the new frame: a 1280 x 720 frame with an 800 x 600
            // canvas puts it at 240, 60.
            next.picture = {(next.frameWidth - canvas->width()) / 2, (next.frameHeight - canvas->height()) / 2,
                            canvas->width(), canvas->height()};
        }
    }
    // Taken even when only the position changed, so showCanvas uses the new offsets.
    frame = next;
    drawIntoCanvas();
}
