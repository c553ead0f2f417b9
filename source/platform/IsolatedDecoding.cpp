#include "platform/IsolatedDecoding.h"

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <vector>

namespace platform {
namespace {

constexpr int cpuSeconds = 60;
constexpr auto wallTimeLimit = std::chrono::seconds(90);
constexpr rlim_t memoryLimit = rlim_t{2} << 30;
// Half an hour of 44.1 kHz stereo: no demo's tune comes near it.
constexpr std::size_t longestTuneFrames = std::size_t{30} * 60 * 44100;
constexpr int decodeFailedStatus = 3;

#if defined(__SANITIZE_ADDRESS__)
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

// Runs in the child: what the work writes goes to the parent; a failure sends its reason.
[[noreturn]] void runChild(int out, const std::function<bool(int out, std::string& error)>& work)
{
    rlimit cpu{cpuSeconds, cpuSeconds};
    setrlimit(RLIMIT_CPU, &cpu);
    if (addressSpaceLimitWorks) {
        rlimit memory{memoryLimit, memoryLimit};
        setrlimit(RLIMIT_AS, &memory);
    }
    std::string error;
    bool done = false;
    try {
        done = work(out, error);
    } catch (const std::exception& failure) {
        error = failure.what();
    }
    if (!done) {
        writeAll(out, error.data(), error.size());
    }
    ::_exit(done ? 0 : decodeFailedStatus);
}

// False when the output would pass its limit (`tooLong`) or the pipe fails.
bool readAvailable(int in, std::vector<char>& received, std::size_t limit, bool& ended, bool& tooLong)
{
    char chunk[65536];
    const ssize_t count = ::read(in, chunk, sizeof chunk);
    if (count < 0) {
        return errno == EINTR || errno == EAGAIN;
    }
    ended = count == 0;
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

// Decoded PCM held whole: stereo 16-bit frames.
class PcmDecoder final : public SoundDecoder {
public:
    PcmDecoder(std::vector<std::int16_t> samples, int rate) : samples(std::move(samples)), rate(rate) {}

    SoundFormat format() const override { return {rate, 2}; }
    std::size_t read(std::int16_t* out, std::size_t frames) override
    {
        const std::size_t count = std::min(frames, samples.size() / 2 - position);
        std::copy_n(samples.begin() + static_cast<std::ptrdiff_t>(position * 2), count * 2, out);
        position += count;
        return count;
    }
    void seek(std::uint64_t frame) override
    {
        position = static_cast<std::size_t>(std::min<std::uint64_t>(frame, samples.size() / 2));
    }

private:
    std::vector<std::int16_t> samples;
    int rate;
    std::size_t position = 0;
};

// Reads the decoder to its end, handing each block to `deliver`.
bool drain(SoundDecoder& decoder, const std::function<bool(const std::int16_t*, std::size_t)>& deliver)
{
    std::vector<std::int16_t> block(4096 * 2);
    std::size_t total = 0;
    for (;;) {
        const std::size_t frames = decoder.read(block.data(), block.size() / 2);
        total += frames;
        if (frames == 0 || total > longestTuneFrames || !deliver(block.data(), frames)) {
            return total <= longestTuneFrames;
        }
    }
}

} // namespace

// The child's output when it ended well; otherwise nothing, and why in `error`.
bool runIsolated(const std::function<bool(int out, std::string& error)>& work, std::size_t outputLimit,
                 std::vector<char>& output, std::string& error)
{
    int fds[2];
    if (::pipe(fds) != 0) {
        error = std::string("cannot start the decoder: ") + std::strerror(errno);
        return false;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        error = std::string("cannot start the decoder: ") + std::strerror(errno);
        ::close(fds[0]);
        ::close(fds[1]);
        return false;
    }
    if (child == 0) {
        ::close(fds[0]);
        runChild(fds[1], work);
    }
    ::close(fds[1]);
    const auto deadline = std::chrono::steady_clock::now() + wallTimeLimit;
    bool ended = false;
    bool tooLong = false;
    bool withinLimits = true;
    while (!ended && withinLimits) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd input{fds[0], POLLIN, 0};
        const int ready = left.count() > 0 ? ::poll(&input, 1, static_cast<int>(left.count())) : 0;
        withinLimits = ready != 0 && (ready < 0 ? errno == EINTR : readAvailable(fds[0], output, outputLimit, ended, tooLong));
    }
    ::close(fds[0]);
    if (!withinLimits) {
        ::kill(child, SIGKILL);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!withinLimits) {
        error = tooLong ? "the tune is longer than 30 minutes" : "the decoder ran out of time";
        return false;
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == decodeFailedStatus) {
        error.assign(output.begin(), output.end());
        return false;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        error = describeEnd(status);
        return false;
    }
    return true;
}

std::unique_ptr<SoundDecoder> decodeStreamIsolated(SoundBytes bytes, int rate, std::string& error)
{
    std::vector<char> output;
    const auto work = [bytes, rate](int out, std::string& reason) {
        auto decoder = openStreamDecoder(bytes, rate, reason);
        return decoder && drain(*decoder, [out](const std::int16_t* samples, std::size_t frames) {
            return writeAll(out, samples, frames * 2 * sizeof(std::int16_t));
        });
    };
    if (!runIsolated(work, longestTuneFrames * 2 * sizeof(std::int16_t), output, error)) {
        return nullptr;
    }
    std::vector<std::int16_t> samples(output.size() / sizeof(std::int16_t) / 2 * 2);
    std::memcpy(samples.data(), output.data(), samples.size() * sizeof(std::int16_t));
    return std::make_unique<PcmDecoder>(std::move(samples), rate);
}

bool moduleSurvivesDecoding(SoundBytes bytes, int rate, std::string& error)
{
    std::vector<char> output;
    const auto work = [bytes, rate](int, std::string& reason) {
        auto decoder = openModuleDecoder(bytes, rate, false, reason);
        return decoder && drain(*decoder, [](const std::int16_t*, std::size_t) { return true; });
    };
    return runIsolated(work, 4096, output, error);
}

} // namespace platform
