#include "platform/web/WebFrames.h"

#include <emscripten.h>

namespace {

// Asyncify suspends the program here until the browser's next animation frame.
EM_JS(void, webWaitForAnimationFrame, (), {
    Asyncify.handleSleep(function(wakeUp) { requestAnimationFrame(function() { wakeUp(); }); });
});

EM_JS(void, webFirstPresented, (), {
    if (Module.onFirstPresented) Module.onFirstPresented();
});

bool fixedClock = false;
bool presentedAny = false;
int framesSinceYield = 0;
// The fixed clock renders many frames between looks; the page must still answer now and then.
constexpr int FixedFramesPerYield = 30;

} // namespace

namespace web {

void presentFrame()
{
    if (!presentedAny) {
        presentedAny = true;
        webFirstPresented();
    }
    if (!fixedClock) {
        webWaitForAnimationFrame();
        return;
    }
    if (++framesSinceYield >= FixedFramesPerYield) {
        framesSinceYield = 0;
        emscripten_sleep(0);
    }
}

void pauseForBrowser(int milliseconds) { emscripten_sleep(static_cast<unsigned>(milliseconds)); }

void setFixedClock(bool on) { fixedClock = on; }

} // namespace web
