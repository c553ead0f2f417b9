#pragma once

namespace platform {

enum class EventKind {
    Quit,     // the quit message: the main loop ends
    Close,    // the window's close box
    KeyDown,  // key = Windows virtual-key number
    KeyUp,
    Activate, // minimised tells whether the window went to the task bar
    Resize,   // new client size
    Other,    // anything the program leaves to the default handling
};

struct WindowEvent {
    EventKind kind = EventKind::Other;
    int key = 0;
    bool minimised = false;
    int width = 0;
    int height = 0;
};

// Takes one event from the queue without waiting; false when the queue is empty.
bool pollEvent(WindowEvent* event);

// True when an event waits in the queue.
bool eventsPending();

// Sleeps until an event is queued or `milliseconds` have passed, leaving the event queued.
void waitForEvent(int milliseconds);

// Queues the quit message.
void postQuit();

// Queues an event as if the window system had sent it (keys travel as the keyboard's own
// codes and come back through the same translation). False when it cannot be queued.
bool postEvent(const WindowEvent& event);

} // namespace platform
