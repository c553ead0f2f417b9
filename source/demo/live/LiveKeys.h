#pragma once

#include <cstdint>

class GLWindow;
class PlayingDemo;
class Workbench;

// The keys of a run that plays in a window: fullscreen, pause, restart and volume, and with the
// workbench its seeks, frame steps, loop points, overlay and reload. Each press acts once, in the
// pass that takes it.
class LiveKeys {
public:
    LiveKeys(GLWindow& window, PlayingDemo& demo) : window(window), demo(demo) {}

    enum class Outcome {
        PlayOn,
        // Escape: the loop ends after this pass's frame.
        Quit,
        // A fullscreen switch failed: the program has to stop.
        Stop,
    };
    // The keys the window took since the last pass; bench is null where there is no workbench.
    Outcome take(Workbench* bench);

private:
    void takeWorkbenchKeys(Workbench& bench);
    void seekOnBeats(Workbench& bench, std::uint32_t now);

    GLWindow& window;
    PlayingDemo& demo;
};
