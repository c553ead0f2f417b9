#pragma once

namespace platform {

// While one exists, SIGINT and SIGTERM only ask the program to stop: long runs poll
// requested() between frames and finish what they were writing. The previous handlers come
// back when it is destroyed.
class StopSignals {
public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    bool requested() const;
    // The signal that asked, 0 before one did.
    int signalNumber() const;
};

} // namespace platform
