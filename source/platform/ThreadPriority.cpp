#include "platform/ThreadPriority.h"

#include <sys/resource.h>
#include <unistd.h>

namespace platform {

namespace {

// Low enough that a frame barely feels the thread, high enough that it still finishes
// promptly while frames are drawn back to back.
constexpr int BackgroundNiceness = 10;

} // namespace

void yieldToRenderer()
{
    // On Linux the niceness belongs to the thread named by its id, not to the whole process.
    // A thread that cannot be lowered simply runs at the renderer's priority.
    static_cast<void>(::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), BackgroundNiceness));
}

} // namespace platform
