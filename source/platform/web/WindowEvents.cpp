// The platform layer's window events for the page. The page's script queues the keys (the DOM's
// keyCode is the Windows virtual-key number the player uses) and the quit; the player takes them.
#include "platform/WindowEvents.h"

#include <emscripten.h>

namespace {

// Kinds as the page's script queues them, in EventKind's order.
EM_JS(int, webTakeEvent, (int* kind, int* key, int* width, int* height), {
    const queue = Module.webEvents || [];
    if (queue.length === 0) return 0;
    const event = queue.shift();
    HEAP32[kind >> 2] = event.kind;
    HEAP32[key >> 2] = event.key || 0;
    HEAP32[width >> 2] = event.width || 0;
    HEAP32[height >> 2] = event.height || 0;
    return 1;
});

EM_JS(int, webEventsWaiting, (), { return (Module.webEvents || []).length; });

EM_JS(void, webQueueEvent, (int kind, int key, int width, int height), {
    (Module.webEvents = Module.webEvents || []).push({kind: kind, key: key, width: width, height: height});
});

} // namespace

namespace platform {

bool pollEvent(WindowEvent* event)
{
    int kind = 0;
    if (webTakeEvent(&kind, &event->key, &event->width, &event->height) == 0) {
        return false;
    }
    event->kind = static_cast<EventKind>(kind);
    event->minimised = false;
    return true;
}

bool eventsPending() { return webEventsWaiting() != 0; }

// The page's driver never waits: the browser calls it again at its next animation frame.
void waitForEvent(int) {}

void postQuit() { webQueueEvent(static_cast<int>(EventKind::Quit), 0, 0, 0); }

bool postEvent(const WindowEvent& event)
{
    webQueueEvent(static_cast<int>(event.kind), event.key, event.width, event.height);
    return true;
}

} // namespace platform
