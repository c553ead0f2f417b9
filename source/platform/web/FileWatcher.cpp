// The platform layer's file watcher for the page: a browser tab has no files to watch, so it says
// so, as the desktop's does where the system offers no watching.
#include "platform/FileWatcher.h"

namespace platform {

FileWatcher::FileWatcher() : failure("a web page cannot watch files") {}
FileWatcher::~FileWatcher() = default;

bool FileWatcher::ready(std::string& error) const
{
    // The descriptor stays -1: nothing in a page can be watched.
    if (descriptor < 0)
        error = failure;
    return descriptor >= 0;
}

void FileWatcher::watch(const std::vector<std::string>&) {}

std::vector<std::string> FileWatcher::changed() { return {}; }

void FileWatcher::watchFolder(const std::string&) {}

} // namespace platform
