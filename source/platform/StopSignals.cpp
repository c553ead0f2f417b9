#include "platform/StopSignals.h"

#include <csignal>

namespace platform {

namespace {

// A signal handler may only store into a lock-free atomic or a volatile sig_atomic_t. One flag
// for the process, never cleared: a stop asked for during a load still holds for what follows it.
volatile std::sig_atomic_t received = 0;

struct sigaction previousInterrupt {};
struct sigaction previousTerminate {};

extern "C" void remember(int signal)
{
    received = signal;
}

} // namespace

StopSignals::StopSignals()
{
    struct sigaction action {};
    action.sa_handler = remember;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &previousInterrupt);
    sigaction(SIGTERM, &action, &previousTerminate);
}

StopSignals::~StopSignals()
{
    sigaction(SIGINT, &previousInterrupt, nullptr);
    sigaction(SIGTERM, &previousTerminate, nullptr);
}

bool StopSignals::requested() const
{
    return received != 0;
}

int StopSignals::signalNumber() const
{
    return received;
}

} // namespace platform
