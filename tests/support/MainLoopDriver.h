#pragma once

#include <functional>

class DemoSystem;

// Drives a playing DemoSystem's main loop as the window system would, through the real queue.

// Dispatches every queued event, one pass each, then one pass that acts on the keys. False
// once the loop is over.
bool settleLoop(DemoSystem& demo);

// Init, then play on the music's offline clock and settle the window's own first events (shown,
// focus). False when init fails.
bool startOnOfflineClock(DemoSystem& demo);

// Passes of the loop until the overlay's message line changes after `act`: a reload happened, or
// failed. False when nothing changed within 20 s (a reload under the sanitizers on a loaded
// machine takes seconds).
bool reloadedAfter(DemoSystem& demo, const std::function<void()>& act = [] {});

// A tap: the release is queued before the loop could look at the press.
void tapKey(DemoSystem& demo, int key);
