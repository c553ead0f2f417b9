/*
 * Converts between SDL events and the platform's WindowEvent, and wraps SDL's event queue for
 * polling, waiting and posting. pollEvent passes each SDL event through translate, which sends
 * keys to translateKey and window changes to translateWindowEvent. postEvent goes the other way
 * through toSdl before pushing onto SDL's queue. Keys are mapped both ways by virtualKeyOf and
 * keycodeOf, which use arithmetic ranges plus the NamedKeys table. Each public call first checks
 * SDL_WasInit(SDL_INIT_EVENTS), so before SDL's event subsystem is up they report nothing and post
 * nothing.
 */
#include "platform/WindowEvents.h"

#include <SDL.h>

#include <array>
#include <utility>

namespace platform {

namespace {

// Windows virtual-key numbers of the keys that have one on every keyboard.
constexpr int VirtualKeyF1 = 0x70;
constexpr int VirtualKeyF10 = 0x79;

struct KeyPair {
    SDL_Keycode sdl;
    int virtualKey;
};

// Searched in both directions, so each SDL keycode and each virtual key appears once here. None of
// these virtual keys falls in the digit, letter or function-key ranges, so the order of checks in
// the two lookups does not change any answer.
constexpr std::array<KeyPair, 20> NamedKeys{{
    {SDLK_ESCAPE, 0x1B},
    {SDLK_BACKSPACE, 0x08},
    {SDLK_TAB, 0x09},
    {SDLK_RETURN, 0x0D},
    {SDLK_SPACE, 0x20},
    {SDLK_PAGEUP, 0x21},
    {SDLK_PAGEDOWN, 0x22},
    {SDLK_END, 0x23},
    {SDLK_HOME, 0x24},
    {SDLK_LEFT, 0x25},
    {SDLK_UP, 0x26},
    {SDLK_RIGHT, 0x27},
    {SDLK_DOWN, 0x28},
    {SDLK_DELETE, 0x2E},
    {SDLK_COMMA, 0xBC},
    {SDLK_PERIOD, 0xBE},
    {SDLK_MINUS, 0xBD},
    {SDLK_EQUALS, 0xBB},
    {SDLK_LEFTBRACKET, 0xDB},
    {SDLK_RIGHTBRACKET, 0xDD},
}};

// 0 for a key without a virtual-key number here.
int virtualKeyOf(SDL_Keycode key)
{
    // Relies on SDL's F1 to F12, a to z and 0 to 9 keycodes each being contiguous. For example,
    // SDLK_F3 gives 0x70 + 2 = 0x72.
    if (key >= SDLK_F1 && key <= SDLK_F12) {
        return VirtualKeyF1 + (key - SDLK_F1);
    }
    if (key >= SDLK_a && key <= SDLK_z) {
        // Lower-case SDL letters become the upper-case virtual keys. For example, SDLK_c gives 'A'
        // + 2 = 'C'.
        return 'A' + (key - SDLK_a);
    }
    if (key >= SDLK_0 && key <= SDLK_9) {
        return '0' + (key - SDLK_0);
    }
    for (const KeyPair& pair : NamedKeys) {
        if (pair.sdl == key) {
            return pair.virtualKey;
        }
    }
    return 0;
}

SDL_Keycode keycodeOf(int virtualKey)
{
    // Inverse of the function-key range above: 0x70 to 0x7B map back to F1 to F12.
    if (virtualKey >= VirtualKeyF1 && virtualKey < VirtualKeyF1 + 12) {
        return SDLK_F1 + (virtualKey - VirtualKeyF1);
    }
    if (virtualKey >= 'A' && virtualKey <= 'Z') {
        return SDLK_a + (virtualKey - 'A');
    }
    if (virtualKey >= '0' && virtualKey <= '9') {
        return SDLK_0 + (virtualKey - '0');
    }
    for (const KeyPair& pair : NamedKeys) {
        if (pair.virtualKey == virtualKey) {
            return pair.sdl;
        }
    }
    return SDLK_UNKNOWN;
}

// Alt combinations and F10 are system keys: the window system keeps them for its menus.
bool isSystemKey(const SDL_Keysym& key)
{
    return (key.mod & KMOD_ALT) != 0 || virtualKeyOf(key.sym) == VirtualKeyF10;
}

WindowEvent translateKey(const SDL_KeyboardEvent& key, EventKind kind)
{
    WindowEvent event;
    const int virtualKey = virtualKeyOf(key.keysym.sym);
    // Unmapped keys, and Alt or F10 combinations, leave the event default-constructed. For
    // example, Alt+Return yields no key event.
    if (virtualKey != 0 && !isSystemKey(key.keysym)) {
        event.kind = kind;
        event.key = virtualKey;
    }
    return event;
}

bool isMinimised(Uint32 windowId)
{
    SDL_Window* window = SDL_GetWindowFromID(windowId);
    // An ID with no live window counts as not minimised.
    return window != nullptr && (SDL_GetWindowFlags(window) & SDL_WINDOW_MINIMIZED) != 0;
}

WindowEvent translateWindowEvent(const SDL_WindowEvent& change)
{
    WindowEvent event;
    switch (change.event) {
    case SDL_WINDOWEVENT_CLOSE:
        event.kind = EventKind::Close;
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        event.kind = EventKind::Resize;
        // For this event, SDL puts the new width in data1 and the new height in data2.
        event.width = change.data1;
        event.height = change.data2;
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        event.kind = EventKind::Activate;
        event.minimised = true;
        break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
        event.kind = EventKind::Activate;
        break;
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_FOCUS_GAINED:
    case SDL_WINDOWEVENT_FOCUS_LOST:
        // Losing the focus alone leaves the window active; only the task bar makes it inactive.
        event.kind = EventKind::Activate;
        // Focus and show events carry no minimised state, so it is read from the window's current
        // flags.
        event.minimised = isMinimised(change.windowID);
        break;
    default:
        break;
    }
    return event;
}

WindowEvent translate(const SDL_Event& sdlEvent)
{
    switch (sdlEvent.type) {
    case SDL_QUIT:
        return WindowEvent{EventKind::Quit};
    case SDL_KEYDOWN:
        return translateKey(sdlEvent.key, EventKind::KeyDown);
    case SDL_KEYUP:
        return translateKey(sdlEvent.key, EventKind::KeyUp);
    case SDL_WINDOWEVENT:
        return translateWindowEvent(sdlEvent.window);
    default:
        // Every other SDL event still becomes a default WindowEvent, so pollEvent returns true for
        // it and the queue keeps draining.
        return WindowEvent{};
    }
}

std::pair<bool, SDL_Event> toSdl(const WindowEvent& event)
{
    // Zero-filled, so the fields not set below (window ID, timestamp, modifiers) are 0.
    SDL_Event sdlEvent{};
    switch (event.kind) {
    case EventKind::Quit:
        sdlEvent.type = SDL_QUIT;
        break;
    case EventKind::Close:
        sdlEvent.type = SDL_WINDOWEVENT;
        sdlEvent.window.event = SDL_WINDOWEVENT_CLOSE;
        break;
    case EventKind::KeyDown:
    case EventKind::KeyUp:
        sdlEvent.type = event.kind == EventKind::KeyDown ? SDL_KEYDOWN : SDL_KEYUP;
        sdlEvent.key.state = event.kind == EventKind::KeyDown ? SDL_PRESSED : SDL_RELEASED;
        sdlEvent.key.keysym.sym = keycodeOf(event.key);
        if (sdlEvent.key.keysym.sym == SDLK_UNKNOWN) {
            // An unmappable key reports false, and postEvent then pushes nothing.
            return {false, sdlEvent};
        }
        break;
    case EventKind::Activate:
        sdlEvent.type = SDL_WINDOWEVENT;
        // Activate maps back only to MINIMIZED or RESTORED. Each of these translates again to
        // Activate with the same minimised flag.
        sdlEvent.window.event = event.minimised ? SDL_WINDOWEVENT_MINIMIZED : SDL_WINDOWEVENT_RESTORED;
        break;
    case EventKind::Resize:
        sdlEvent.type = SDL_WINDOWEVENT;
        sdlEvent.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
        sdlEvent.window.data1 = event.width;
        sdlEvent.window.data2 = event.height;
        break;
    case EventKind::Other:
        // translate turns SDL_USEREVENT back into a default event.
        sdlEvent.type = SDL_USEREVENT;
        break;
    }
    return {true, sdlEvent};
}

} // namespace

bool pollEvent(WindowEvent* event)
{
    SDL_Event sdlEvent;
    // Returns false without touching *event when nothing is queued or events are not initialised.
    if (SDL_WasInit(SDL_INIT_EVENTS) == 0 || SDL_PollEvent(&sdlEvent) == 0) {
        return false;
    }
    *event = translate(sdlEvent);
    return true;
}

bool eventsPending()
{
    // A null argument makes SDL_PollEvent report whether an event is queued without removing it.
    return SDL_WasInit(SDL_INIT_EVENTS) != 0 && SDL_PollEvent(nullptr) != 0;
}

// SDL's own wait falls back to polling every millisecond on drivers that cannot block (the
// offscreen one); looking every 20 ms keeps an idle player near zero CPU.
void waitForEvent(int milliseconds)
{
    constexpr Uint32 LookEvery = 20;
    const Uint32 began = SDL_GetTicks();
    // Stops on a queued event, on timeout, or on event shutdown. Checks happen only every 20 ms,
    // so a 50 ms wait checks at 0, 20, 40 and 60 ms, sleeping about 60 ms in all.
    while (SDL_WasInit(SDL_INIT_EVENTS) != 0 && !eventsPending() &&
           SDL_GetTicks() - began < static_cast<Uint32>(milliseconds)) {
        SDL_Delay(LookEvery);
    }
}

void postQuit()
{
    // The push result is dropped, so a quit posted before event initialisation is silently lost.
    postEvent(WindowEvent{EventKind::Quit});
}

bool postEvent(const WindowEvent& event)
{
    auto [known, sdlEvent] = toSdl(event);
    // SDL_PushEvent returns 1 on success, 0 when a filter drops the event, and a negative value on
    // error. Only 1 counts as posted.
    return known && SDL_WasInit(SDL_INIT_EVENTS) != 0 && SDL_PushEvent(&sdlEvent) == 1;
}

} // namespace platform
