/*
 * Runs an IsolatedTask in a child process under processor and memory limits and reads its result
 * back through a pipe. runChild sets the limits, runs the task and exits with 0, or with
 * ChildFailedStatus after writing the reason. The parent reads with collectOutput until the pipe
 * ends, the output passes its limit or a wall-clock deadline passes. judgeEnd then turns the
 * child's wait status into success or a reason.
 */
#include "platform/ChildProcess.h"

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>


namespace platform {
namespace {

// 2 shifted left by 30 is 2 GiB of address space.
constexpr rlim_t memoryLimit = rlim_t{2} << 30;

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer reserves far more address space than it uses, so under it no address-space
// limit is set.
constexpr bool addressSpaceLimitWorks = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool addressSpaceLimitWorks = false;
#else
constexpr bool addressSpaceLimitWorks = true;
#endif
#else
constexpr bool addressSpaceLimitWorks = true;
#endif

// False when the output would pass its limit (`tooLong`) or the pipe fails.
bool readAvailable(int in, std::vector<char>& received, std::size_t limit, bool& ended, bool& tooLong)
{
    char chunk[65536];
    const ssize_t count = ::read(in, chunk, sizeof chunk);
    if (count < 0) {
        // An interrupted or not-yet-ready read is not a failure, and the loop polls again.
        return errno == EINTR || errno == EAGAIN;
    }
    ended = count == 0;
    // Checked before appending: with 90 bytes held, a limit of 100 and 20 just read, the output is
    // refused.
    tooLong = received.size() + static_cast<std::size_t>(count) > limit;
    if (tooLong) {
        return false;
    }
    received.insert(received.end(), chunk, chunk + count);
    return true;
}

std::string describeEnd(int status)
{
    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        return signal == SIGXCPU || signal == SIGKILL ? "the decoder ran out of time"
                                                      : "the decoder crashed (" + std::string(strsignal(signal)) + ")";
    }
    return "the decoder failed (exit status " + std::to_string(WEXITSTATUS(status)) + ")";
}

} // namespace

void runChild(int out, const IsolatedTask& task, int cpuSeconds)
{
    const auto cpuLimit = static_cast<rlim_t>(cpuSeconds);
    rlimit cpu{cpuLimit, cpuLimit};
    // Soft and hard limits are equal, so the task cannot raise its own limit.
    setrlimit(RLIMIT_CPU, &cpu);
    if (addressSpaceLimitWorks) {
        rlimit memory{memoryLimit, memoryLimit};
        setrlimit(RLIMIT_AS, &memory);
    }
    std::string error;
    bool done = false;
    try {
        done = task.run(task.input, task.argument, out, error);
    } catch (const std::exception& failure) {
        error = failure.what();
    }
    // A failure's reason is the child's only output; _exit then skips the exit handlers and stdio
    // flushes this forked copy inherited.
    if (!done) {
        writeAll(out, error.data(), error.size());
    }
    ::_exit(done ? 0 : ChildFailedStatus);
}

CollectedOutput collectOutput(int in, std::size_t outputLimit, std::vector<char>& output, int cpuSeconds)
{
    // The wall-clock deadline is half again the processor time: 90 seconds for 60.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(cpuSeconds + cpuSeconds / 2);
    CollectedOutput collected;
    bool ended = false;
    while (!ended && collected.withinLimits) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd input{in, POLLIN, 0};
        // With no time left, ready stays 0 and the loop ends as out of time.
        const int ready = left.count() > 0 ? ::poll(&input, 1, static_cast<int>(left.count())) : 0;
        collected.withinLimits =
            ready != 0 && (ready < 0 ? errno == EINTR : readAvailable(in, output, outputLimit, ended, collected.tooLong));
    }
    return collected;
}

bool judgeEnd(int status, const CollectedOutput& collected, std::vector<char>& output, std::string& error,
              const char* tooLongReason)
{
    if (!collected.withinLimits) {
        error = collected.tooLong ? tooLongReason : "the decoder ran out of time";
        return false;
    }
    // Exit status ChildFailedStatus means the output is the child's reason, not a result.
    if (WIFEXITED(status) && WEXITSTATUS(status) == ChildFailedStatus) {
        error.assign(output.begin(), output.end());
        return false;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        error = describeEnd(status);
        return false;
    }
    return true;
}

bool writeAll(int fd, const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

} // namespace platform
