#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace platform {

// Processor seconds a child may use by default: enough to decode a whole long tune.
inline constexpr int DecoderCpuSeconds = 60;

// Runs `work` in a child process with CPU and memory limits; what it writes to `out` comes back in
// `output`. False, with the reason in `error`, when the work fails (its own reason), crashes, runs
// out of time (`cpuSeconds` of processor time, half as much again of wall time) or writes more than
// `outputLimit` bytes (then `tooLongReason`). Third-party decoders run this way, so that a fault
// in one ends the child, never the player.
bool runIsolated(const std::function<bool(int out, std::string& error)>& work, std::size_t outputLimit,
                 std::vector<char>& output, std::string& error, const char* tooLongReason,
                 int cpuSeconds = DecoderCpuSeconds);

// Writes all of `data` to `fd`; false when the pipe fails.
bool writeAll(int fd, const void* data, std::size_t size);

} // namespace platform
