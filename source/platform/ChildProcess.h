#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace platform {

// Processor seconds a child may use by default: enough to decode a whole long tune.
inline constexpr int DecoderCpuSeconds = 60;

// Work for a child process: a plain function given its input bytes and one number, so that it
// can run in a process that never saw this one's memory. What it writes to `out` comes back;
// false, with a reason in `error`, when it fails.
struct IsolatedTask {
    bool (*run)(std::span<const std::uint8_t> input, int argument, int out, std::string& error) = nullptr;
    std::span<const std::uint8_t> input;
    int argument = 0;
};

// Runs the task in a child process with CPU and memory limits; what it writes comes back in
// `output`. False, with the reason in `error`, when the work fails (its own reason), crashes, runs
// out of time (`cpuSeconds` of processor time, half as much again of wall time) or writes more than
// `outputLimit` bytes (then `tooLongReason`). Third-party decoders run this way, so that a fault
// in one ends the child, never the player.
bool runIsolated(const IsolatedTask& task, std::size_t outputLimit, std::vector<char>& output, std::string& error,
                 const char* tooLongReason, int cpuSeconds = DecoderCpuSeconds);

// Forks a small helper that forks the children from then on. Call it first thing, while the
// process is small and has one thread: a fork copies the page tables of the whole process and
// leaves each of its pages to be copied or taken back at its next write, which a player with
// its pictures and GL driver loaded pays for in the frames around a reload. Without the helper
// (not started, or gone), the process forks the children itself.
void startIsolationHelper();
// Ends the helper; later tasks fork from this process.
void stopIsolationHelper();
bool isolationHelperRunning();

// Writes all of `data` to `fd`; false when the pipe fails.
bool writeAll(int fd, const void* data, std::size_t size);

} // namespace platform
