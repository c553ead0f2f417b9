/*
 * Runs programs for end-to-end tests: runProgram forks, and the child wires its stdout and stderr
 * into two pipes, reads /dev/null as stdin, applies the run's folder and environment and execs the
 * program, while the parent polls both pipes until they close or the timeout passes. A child that
 * cannot chdir or exec exits with 127. runInProcess instead calls a mode function in this process
 * and captures its output through Google Test.
 */
#include "support/RunProgram.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <stdexcept>

#include "support/LoadedProduction.h"
#include "support/TempDirectory.h"

namespace {

struct Pipe {
    int read = -1;
    int write = -1;
};

Pipe makePipe()
{
    int ends[2];
    // Close-on-exec keeps the raw pipe ends out of the executed program, which holds only the
    // copies dup2 places on stdout and stderr.
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        throw std::runtime_error("cannot make a pipe");
    }
    return {ends[0], ends[1]};
}

[[noreturn]] void startChild(const ProgramRun& run, const Pipe& out, const Pipe& err)
{
    ::dup2(out.write, STDOUT_FILENO);
    ::dup2(err.write, STDERR_FILENO);
    const int nothing = ::open("/dev/null", O_RDONLY);
    ::dup2(nothing, STDIN_FILENO);
    // Exit code 127 tells the parent that chdir or exec failed.
    if (!run.workingDirectory.empty() && ::chdir(run.workingDirectory.c_str()) != 0) {
        ::_exit(127);
    }
    for (const auto& [name, value] : run.environment) {
        if (value) {
            ::setenv(name.c_str(), value->c_str(), 1);
        } else {
            ::unsetenv(name.c_str());
        }
    }
    // execv wants writable strings, so the arguments are copied; argv[0] is the program path and a
    // null pointer ends the list.
    std::vector<char*> argv;
    std::string program = run.program.string();
    argv.push_back(program.data());
    std::vector<std::string> arguments = run.arguments;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
}

// Reads both pipes until they close or the time is up; false on time-out.
bool collect(int outFd, int errFd, ProgramResult& result, std::chrono::steady_clock::time_point deadline,
             const ProgramRun& run, pid_t child)
{
    // With no text to wait for, the signal counts as already sent.
    bool signalled = run.signalWhenErrShows.empty();
    std::array<pollfd, 2> fds{{{outFd, POLLIN, 0}, {errFd, POLLIN, 0}}};
    std::array<std::string*, 2> targets{&result.out, &result.err};
    int open = 2;
    while (open > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return false;
        }
        // A failed poll, as when interrupted, is retried while time remains.
        if (::poll(fds.data(), fds.size(), static_cast<int>(left.count())) < 0) {
            continue;
        }
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) {
                continue;
            }
            char buffer[4096];
            const ssize_t got = ::read(fds[i].fd, buffer, sizeof(buffer));
            if (got > 0) {
                targets[i]->append(buffer, static_cast<std::size_t>(got));
                // The whole of stderr so far is searched, so text split across two reads still
                // matches.
                if (!signalled && result.err.find(run.signalWhenErrShows) != std::string::npos) {
                    ::kill(child, run.signal);
                    signalled = true;
                }
            } else {
                // End of file or a read error retires the pipe; poll ignores negative descriptors.
                fds[i].fd = -1;
                --open;
            }
        }
    }
    return true;
}

} // namespace

ProgramResult runProgram(const ProgramRun& run)
{
    if (std::getenv(DEMOPLAYER_IN_PROCESS_ONLY_VARIABLE) != nullptr) {
        throw std::logic_error("a test labelled unit starts " + run.program.string() +
                               ": put its file under an e2e/ folder (tests/CMakeLists.txt)");
    }
    Pipe out = makePipe();
    Pipe err = makePipe();
    const pid_t child = ::fork();
    if (child < 0) {
        throw std::runtime_error("cannot start " + run.program.string());
    }
    if (child == 0) {
        startChild(run, out, err);
    }
    ::close(out.write);
    ::close(err.write);
    // The parent's write ends were closed just above; with them open, neither pipe would ever
    // report end of file.
    ProgramResult result;
    result.timedOut = !collect(out.read, err.read, result, std::chrono::steady_clock::now() + run.timeout, run, child);
    // The killed child is still reaped below; since it did not exit by itself, its exit code stays
    // -1.
    if (result.timedOut) {
        ::kill(child, SIGKILL);
    }
    ::close(out.read);
    ::close(err.read);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Only a normal exit gives a code; death by a signal, the time-out kill included, gives -1.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

ProgramRun headlessDemoplayer(std::vector<std::string> arguments)
{
    ProgramRun run;
    run.program = std::filesystem::path(DEMOPLAYER_BINARY_DIR) / "demoplayer";
    run.arguments = std::move(arguments);
    run.environment = {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}};
    return run;
}

ProgramResult runInProcess(const std::filesystem::path& folder, const std::function<int()>& mode)
{
    useHeadlessDisplay();
    // Restores the previous folder when the scope ends, also when mode throws.
    const WorkingDirectory inFolder(folder);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    ProgramResult result;
    try {
        result.exitCode = mode();
    } catch (...) {
        ::testing::internal::GetCapturedStdout();
        ::testing::internal::GetCapturedStderr();
        throw;
    }
    result.out = ::testing::internal::GetCapturedStdout();
    result.err = ::testing::internal::GetCapturedStderr();
    return result;
}
