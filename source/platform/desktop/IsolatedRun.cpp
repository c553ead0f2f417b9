/*
 * Runs an isolated task on the desktop by passing all its arguments unchanged to the isolation
 * helper.
 */
#include "platform/IsolatedRun.h"

#include "platform/IsolationHelper.h"

namespace platform {

bool runIsolated(const IsolatedTask& task, std::size_t outputLimit, std::vector<char>& output, std::string& error,
                 const char* tooLongReason, int cpuSeconds)
{
    return runInIsolationHelper(task, outputLimit, output, error, tooLongReason, cpuSeconds);
}

} // namespace platform
