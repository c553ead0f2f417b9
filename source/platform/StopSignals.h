#pragma once

namespace platform {

// While one exists, SIGINT and SIGTERM only ask the program to stop: long runs poll
// requested() between frames and finish what they were writing. The previous handlers come
// back when it is destroyed. All of them share one flag that stays set once a signal came, so
// a signal that arrived under one (during a load) is still seen by the next (the capture).
class StopSignals {
public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    bool requested() const;
    // The last signal that asked, 0 before one did.
    int signalNumber() const;
};

} // namespace platform
