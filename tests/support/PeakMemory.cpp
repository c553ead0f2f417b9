/*
 * Measures how much peak memory a piece of work adds by running it in a forked child, which reads
 * its peak resident size (getrusage) and peak address space (VmPeak) before and after the work and
 * sends the two differences back over a pipe as raw bytes; the parent reads them and reaps the
 * child.
 */
#include "support/PeakMemory.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace {

// VmPeak of /proc/self/status, in kB; -1 when it cannot be read.
long peakAddressSpaceKilobytes()
{
    std::ifstream status("/proc/self/status");
    std::string field;
    while (status >> field) {
        if (field == "VmPeak:") {
            long kilobytes = -1;
            // The number is the token that follows "VmPeak:"; the "kB" unit after it is not read.
            status >> kilobytes;
            return kilobytes;
        }
    }
    return -1;
}

long peakResidentKilobytes()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

MemoryGrowth peakGrowth(const std::function<void()>& work)
{
    int pipe[2];
    if (::pipe(pipe) != 0) {
        return {};
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe[0]);
        const MemoryGrowth before{peakResidentKilobytes(), peakAddressSpaceKilobytes()};
        work();
        MemoryGrowth grown{peakResidentKilobytes() - before.residentKilobytes,
                           peakAddressSpaceKilobytes() - before.addressSpaceKilobytes};
        // With no readable VmPeak before the work, the difference would be off by that -1, so the
        // result is marked unknown.
        if (before.addressSpaceKilobytes < 0) {
            grown.addressSpaceKilobytes = -1;
        }
        const bool written = ::write(pipe[1], &grown, sizeof grown) == static_cast<ssize_t>(sizeof grown);
        ::_exit(written ? 0 : 1);
    }
    ::close(pipe[1]);
    MemoryGrowth grown;
    // A failed fork or a short read leaves both values at their default of -1.
    if (child < 0 || ::read(pipe[0], &grown, sizeof grown) != static_cast<ssize_t>(sizeof grown)) {
        grown = {};
    }
    ::close(pipe[0]);
    int status = 0;
    if (child > 0) {
        ::waitpid(child, &status, 0);
    }
    return grown;
}
