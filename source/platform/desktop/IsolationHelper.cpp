#include "platform/IsolationHelper.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ChildProcess.h"

namespace platform {
namespace {

// A task goes over as one message with two descriptors: a memory file with the input and the pipe
// the child writes to. The function goes as its distance from serveTasks, which holds in the
// helper too: it runs this very program, forked from it or started from its file. Two replies come
// back: the child's process id once it runs (or the errno of a failed fork), and its wait status
// once it ended.
struct TaskMessage {
    std::intptr_t run;
    std::uint64_t inputSize;
    std::int32_t argument;
    std::int32_t cpuSeconds;
    // The asking thread's: a child it forked itself would have inherited it.
    std::int32_t niceness;
};

struct Reply {
    std::int32_t pid;
    std::int32_t value;
};

// How long the helper may take to answer: it only forks, and waits for a child already ended.
constexpr int HelperAnswerMilliseconds = 10000;

// A helper started from the program file finds its socket here, named by this variable.
constexpr int SpawnedHelperSocket = 3;
constexpr const char* SpawnedHelperVariable = "DEMOPLAYER_ISOLATION_HELPER";

int helperSocket = -1;
pid_t helperPid = -1;
std::mutex helperMutex;

bool sendMessage(int socket, const void* data, std::size_t size, std::span<const int> fds)
{
    iovec part{const_cast<void*>(data), size};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(2 * sizeof(int))]{};
    if (!fds.empty()) {
        message.msg_control = control;
        message.msg_controllen = CMSG_SPACE(fds.size() * sizeof(int));
        cmsghdr* header = CMSG_FIRSTHDR(&message);
        header->cmsg_level = SOL_SOCKET;
        header->cmsg_type = SCM_RIGHTS;
        header->cmsg_len = CMSG_LEN(fds.size() * sizeof(int));
        std::memcpy(CMSG_DATA(header), fds.data(), fds.size() * sizeof(int));
    }
    ssize_t sent = -1;
    do {
        sent = ::sendmsg(socket, &message, MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    return sent == static_cast<ssize_t>(size);
}

// The message and how many descriptors came with it (into `fds`), or -1 when the other side is
// gone or sent something else.
int receiveMessage(int socket, void* data, std::size_t size, std::span<int> fds)
{
    iovec part{data, size};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(2 * sizeof(int))]{};
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    ssize_t received = -1;
    do {
        received = ::recvmsg(socket, &message, MSG_CMSG_CLOEXEC);
    } while (received < 0 && errno == EINTR);
    int count = 0;
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr; header = CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level == SOL_SOCKET && header->cmsg_type == SCM_RIGHTS) {
            const auto given = static_cast<int>((header->cmsg_len - CMSG_LEN(0)) / sizeof(int));
            for (int i = 0; i < given; ++i) {
                int fd = -1;
                std::memcpy(&fd, CMSG_DATA(header) + i * sizeof(int), sizeof fd);
                if (count < static_cast<int>(fds.size())) {
                    fds[static_cast<std::size_t>(count++)] = fd;
                } else {
                    ::close(fd);
                }
            }
        }
    }
    if (received != static_cast<ssize_t>(size) || (message.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) != 0) {
        for (int i = 0; i < count; ++i) {
            ::close(fds[static_cast<std::size_t>(i)]);
        }
        return -1;
    }
    return count;
}

// In the helper's child: the input the task came with, mapped from its memory file.
std::span<const std::uint8_t> mappedInput(int file, std::uint64_t size)
{
    if (size == 0) {
        return {};
    }
    void* bytes = ::mmap(nullptr, static_cast<std::size_t>(size), PROT_READ, MAP_PRIVATE, file, 0);
    if (bytes == MAP_FAILED) {
        ::_exit(ChildFailedStatus);
    }
    return {static_cast<const std::uint8_t*>(bytes), static_cast<std::size_t>(size)};
}

[[noreturn]] void serveTasks(int socket);

std::intptr_t distanceOf(bool (*run)(std::span<const std::uint8_t>, int, int, std::string&))
{
    return static_cast<std::intptr_t>(reinterpret_cast<std::uintptr_t>(run) -
                                      reinterpret_cast<std::uintptr_t>(&serveTasks));
}

decltype(IsolatedTask::run) functionAt(std::intptr_t distance)
{
    return reinterpret_cast<decltype(IsolatedTask::run)>(reinterpret_cast<std::uintptr_t>(&serveTasks) +
                                                         static_cast<std::uintptr_t>(distance));
}

// The helper ends when the player's end of the socket closes, however the player ends.
void serveTasks(int socket)
{
    // A Ctrl-C reaches the whole process group: the player decides when to stop, after the step
    // at hand, so the helper and the decoders it forks do not end on it.
    ::signal(SIGINT, SIG_IGN);
    for (;;) {
        TaskMessage task{};
        std::array<int, 2> fds{-1, -1};
        if (receiveMessage(socket, &task, sizeof task, fds) != 2) {
            ::_exit(0);
        }
        const pid_t child = ::fork();
        const int forkError = errno;
        if (child == 0) {
            ::close(socket);
            IsolatedTask work;
            work.run = functionAt(task.run);
            work.input = mappedInput(fds[0], task.inputSize);
            work.argument = task.argument;
            ::setpriority(PRIO_PROCESS, 0, task.niceness);
            runChild(fds[1], work, task.cpuSeconds);
        }
        ::close(fds[0]);
        ::close(fds[1]);
        const Reply started{child, child < 0 ? forkError : 0};
        if (!sendMessage(socket, &started, sizeof started, {})) {
            ::_exit(0);
        }
        if (child < 0) {
            continue;
        }
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        const Reply ended{child, status};
        if (!sendMessage(socket, &ended, sizeof ended, {})) {
            ::_exit(0);
        }
    }
}

// The helper's next reply, or false when it does not come in time.
bool awaitReply(Reply& reply)
{
    pollfd answer{helperSocket, POLLIN, 0};
    int ready = 0;
    do {
        ready = ::poll(&answer, 1, HelperAnswerMilliseconds);
    } while (ready < 0 && errno == EINTR);
    std::array<int, 2> none{};
    return ready > 0 && receiveMessage(helperSocket, &reply, sizeof reply, none) == 0;
}

// A memory file holding the input, or -1.
int inputFile(std::span<const std::uint8_t> input)
{
    const int file = ::memfd_create("demoplayer-task-input", MFD_CLOEXEC);
    if (file >= 0 && !writeAll(file, input.data(), input.size())) {
        ::close(file);
        return -1;
    }
    return file;
}

enum class HelperOutcome { Done, Unavailable, Lost };

// Under helperMutex, with the helper running. Unavailable when the helper could not take the
// task, so that the caller forks itself; Lost when it stopped answering during the task, which
// then failed.
HelperOutcome runInHelper(const IsolatedTask& task, std::size_t outputLimit, std::vector<char>& output,
                          std::string& error, const char* tooLongReason, int cpuSeconds, bool& result)
{
    const int input = inputFile(task.input);
    int fds[2];
    if (input < 0 || ::pipe2(fds, O_CLOEXEC) != 0) {
        if (input >= 0) {
            ::close(input);
        }
        return HelperOutcome::Unavailable;
    }
    // On Linux the niceness belongs to the thread: a reload's thread runs lowered, and so do its children.
    const int niceness = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
    const TaskMessage message{distanceOf(task.run), task.input.size(), task.argument, cpuSeconds, niceness};
    const std::array<int, 2> given{input, fds[1]};
    const bool sent = sendMessage(helperSocket, &message, sizeof message, given);
    ::close(input);
    ::close(fds[1]);
    Reply started{};
    if (!sent || !awaitReply(started)) {
        ::close(fds[0]);
        return HelperOutcome::Unavailable;
    }
    if (started.pid < 0) {
        ::close(fds[0]);
        error = std::string("cannot start the decoder: ") + std::strerror(started.value);
        result = false;
        return HelperOutcome::Done;
    }
    const CollectedOutput collected = collectOutput(fds[0], outputLimit, output, cpuSeconds);
    ::close(fds[0]);
    if (!collected.withinLimits) {
        ::kill(started.pid, SIGKILL);
    }
    Reply ended{};
    if (!awaitReply(ended)) {
        // The child's end is unknown: nothing it wrote is trusted.
        ::kill(started.pid, SIGKILL);
        error = "the decoder failed (its helper process stopped answering)";
        result = false;
        return HelperOutcome::Lost;
    }
    result = judgeEnd(ended.value, collected, output, error, tooLongReason);
    return HelperOutcome::Done;
}

void endHelper()
{
    ::close(helperSocket);
    helperSocket = -1;
    ::kill(helperPid, SIGKILL);
    while (::waitpid(helperPid, nullptr, 0) < 0 && errno == EINTR) {
    }
    helperPid = -1;
}

} // namespace

void startIsolationHelper()
{
    const std::lock_guard lock(helperMutex);
    if (helperSocket >= 0) {
        return;
    }
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) {
        return;
    }
    const pid_t helper = ::fork();
    if (helper == 0) {
        ::close(ends[0]);
        // Forked from the main thread: it also goes when the player is killed while a child runs.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        serveTasks(ends[1]);
    }
    ::close(ends[1]);
    if (helper < 0) {
        ::close(ends[0]);
        return;
    }
    helperSocket = ends[0];
    helperPid = helper;
}

namespace {

// Under helperMutex, with no helper running. The program's file is started again, as a process that
// only serves tasks (see servingTasksIfAsked): forking this process instead would copy a process
// with threads running, whose locks may be held in the copy by threads that are not there.
bool spawnHelper()
{
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) {
        return false;
    }
    const std::string prefix = std::string(SpawnedHelperVariable) + "=";
    std::vector<std::string> settings{prefix + std::to_string(SpawnedHelperSocket)};
    for (char** variable = environ; *variable != nullptr; ++variable) {
        if (std::string_view(*variable).substr(0, prefix.size()) != prefix) {
            settings.emplace_back(*variable);
        }
    }
    std::vector<char*> environment;
    for (std::string& setting : settings) {
        environment.push_back(setting.data());
    }
    environment.push_back(nullptr);
    std::string name = "demoplayer-isolation-helper";
    char* arguments[] = {name.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Every other descriptor of this process is close-on-exec; this one is made the helper's.
    posix_spawn_file_actions_adddup2(&actions, ends[1], SpawnedHelperSocket);
    pid_t helper = -1;
    const int failed = ::posix_spawn(&helper, "/proc/self/exe", &actions, nullptr, arguments, environment.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    if (failed != 0) {
        ::close(ends[0]);
        return false;
    }
    helperSocket = ends[0];
    helperPid = helper;
    return true;
}

// A process started by spawnHelper serves tasks before anything else of the program runs.
[[maybe_unused]] const bool servingTasksIfAsked = [] {
    if (std::getenv(SpawnedHelperVariable) != nullptr) {
        serveTasks(SpawnedHelperSocket);
    }
    return false;
}();

} // namespace

void stopIsolationHelper()
{
    const std::lock_guard lock(helperMutex);
    if (helperSocket >= 0) {
        endHelper();
    }
}

bool isolationHelperRunning()
{
    const std::lock_guard lock(helperMutex);
    return helperSocket >= 0;
}

bool runInIsolationHelper(const IsolatedTask& task, std::size_t outputLimit, std::vector<char>& output,
                          std::string& error, const char* tooLongReason, int cpuSeconds)
{
    const std::lock_guard lock(helperMutex);
    // A helper that is gone or could not take the task is replaced once.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (helperSocket < 0 && !spawnHelper()) {
            break;
        }
        bool result = false;
        const HelperOutcome outcome = runInHelper(task, outputLimit, output, error, tooLongReason, cpuSeconds, result);
        if (outcome != HelperOutcome::Done) {
            endHelper();
        }
        if (outcome != HelperOutcome::Unavailable) {
            return result;
        }
    }
    error = "cannot start the decoder: no helper process could take it";
    return false;
}

} // namespace platform
