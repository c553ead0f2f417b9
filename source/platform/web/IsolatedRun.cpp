// The platform layer's isolated run for the page: the browser has no processes, so the task runs
// in the player itself, its output going through a file in memory; the output limit holds.
#include "platform/IsolatedRun.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

bool runIsolated(const IsolatedTask& task, std::size_t outputLimit, std::vector<char>& output, std::string& error,
                 const char* tooLongReason, int)
{
    static int runs = 0;
    const std::string path = "/tmp/isolated-" + std::to_string(++runs);
    const int fd = ::open(path.c_str(), O_CREAT | O_RDWR | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = std::string("cannot make the decoder's output file: ") + std::strerror(errno);
        return false;
    }
    ::unlink(path.c_str());
    std::string reason;
    const bool worked = task.run(task.input, task.argument, fd, reason);
    const off_t size = ::lseek(fd, 0, SEEK_END);
    bool read = size >= 0 && static_cast<std::size_t>(size) <= outputLimit;
    if (worked && read) {
        output.resize(static_cast<std::size_t>(size));
        read = ::pread(fd, output.data(), output.size(), 0) == size;
    }
    ::close(fd);
    if (!worked) {
        error = reason;
        return false;
    }
    if (size >= 0 && static_cast<std::size_t>(size) > outputLimit) {
        error = tooLongReason;
        return false;
    }
    if (!read) {
        error = "cannot read the decoder's output back";
        return false;
    }
    return true;
}

} // namespace platform
