/*
 * Tries the isolation helper first; only when it gives no answer at all (nullopt) is the task run
 * in a child forked straight from this process.
 */
#include "platform/IsolatedRun.h"

#include <optional>

#include "platform/IsolationHelper.h"

namespace platform {

bool runIsolated(const IsolatedTask& task, std::size_t outputLimit, std::vector<char>& output, std::string& error,
                 const char* tooLongReason, int cpuSeconds)
{
    if (const std::optional<bool> result =
            runInIsolationHelper(task, outputLimit, output, error, tooLongReason, cpuSeconds)) {
        return *result;
    }
    return runForked(task, outputLimit, output, error, tooLongReason, cpuSeconds);
}

} // namespace platform
