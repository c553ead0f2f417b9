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

// The two sides of one child's run: the isolation helper's child and the process that asked.

// The exit status of a child whose work failed; what it wrote is the reason.
inline constexpr int ChildFailedStatus = 3;

// In the child: sets its limits and runs the task; what the work writes goes to `out`, a failure
// sends its reason.
[[noreturn]] void runChild(int out, const IsolatedTask& task, int cpuSeconds);

struct CollectedOutput {
    bool withinLimits = true;
    bool tooLong = false;
};

// Reads the child's output until it ends, passes its limit or its time is up.
CollectedOutput collectOutput(int in, std::size_t outputLimit, std::vector<char>& output, int cpuSeconds);

// What a child's end means: its output when it ended well; otherwise nothing, and why in `error`.
bool judgeEnd(int status, const CollectedOutput& collected, std::vector<char>& output, std::string& error,
              const char* tooLongReason);

// Writes all of `data` to `fd`; false when the pipe fails.
bool writeAll(int fd, const void* data, std::size_t size);

} // namespace platform
