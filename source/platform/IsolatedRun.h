#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/ChildProcess.h"

namespace platform {

// Runs the task in a child process with CPU and memory limits; what it writes comes back in
// `output`. False, with the reason in `error`, when the work fails (its own reason), crashes, runs
// out of time (`cpuSeconds` of processor time, half as much again of wall time) or writes more than
// `outputLimit` bytes (then `tooLongReason`). Third-party decoders run this way, so that a fault
// in one ends the child, never the player. The isolation helper forks the child.
bool runIsolated(const IsolatedTask& task, std::size_t outputLimit, std::vector<char>& output, std::string& error,
                 const char* tooLongReason, int cpuSeconds = DecoderCpuSeconds);

} // namespace platform
