#pragma once

// What the driver that runs the player asks of it, said once: a live run (the default) plays in
// a window the user sees, on the tune's clock, with the workbench; a recording, and the page
// rendering given frames, draw hidden frames at times they set themselves.
struct PlayerSetup {
    // A window nobody sees: the driver reads the frames back.
    bool hiddenWindow = false;
    // Demo time is the driver's to set frame by frame, not the tune's as it plays.
    bool offlineClock = false;
    // The demo maker's tools: seeks, the loop, the overlay, reloads (with --watch from the
    // start) and the sync editor.
    bool workbench = true;

    static PlayerSetup liveRun() { return {}; }
    static PlayerSetup recording() { return {.hiddenWindow = true, .offlineClock = true, .workbench = false}; }
};
