/*
 * Keeps a name that has no backslash, or that lstat finds as it is spelled, unchanged; otherwise
 * every backslash becomes a slash.
 */
#include "platform/DataFileName.h"

#include <sys/stat.h>

#include <algorithm>

namespace platform {

std::string dataFilePath(const std::string& name)
{
    struct stat info {};
    if (name.find('\\') == std::string::npos || ::lstat(name.c_str(), &info) == 0) {
        return name;
    }
    std::string separated = name;
    std::replace(separated.begin(), separated.end(), '\\', '/');
    return separated;
}

} // namespace platform
