/*
 * Reports which of a chosen set of data files were finished being written or renamed into place,
 * using one non-blocking inotify descriptor. watch resolves each path through dataFilePath, splits
 * it into folder and name, and adds a watch per folder not yet watched. changed drains every
 * queued event and maps the watch and name back to the caller's original paths, giving each at
 * most once per call in the order first seen. When the descriptor cannot be opened, the reason is
 * kept for ready and the other calls do nothing.
 */
#include "platform/FileWatcher.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/DataFileName.h"

namespace platform {
namespace {

// A finished write and a file renamed into place; a file created and written closes too.
constexpr std::uint32_t writeEvents = IN_CLOSE_WRITE | IN_MOVED_TO;

std::pair<std::string, std::string> folderAndName(const std::string& path)
{
    const std::filesystem::path file(path);
    std::string folder = file.parent_path().lexically_normal().string();
    // A bare name such as "a.dat" has an empty parent and is watched in "."; "x/../y/a.dat" gives
    // folder "y" and name "a.dat".
    return {folder.empty() ? "." : folder, file.filename().string()};
}

} // namespace

FileWatcher::FileWatcher() : descriptor(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
{
    if (descriptor < 0) {
        failure = std::strerror(errno);
    }
}

FileWatcher::~FileWatcher()
{
    if (descriptor >= 0) {
        close(descriptor);
    }
}

bool FileWatcher::ready(std::string& error) const
{
    error = failure;
    return descriptor >= 0;
}

void FileWatcher::watchFolder(const std::string& folder)
{
    if (descriptor < 0 || watches.count(folder) != 0) {
        return;
    }
    const int watch = inotify_add_watch(descriptor, folder.c_str(), writeEvents | IN_ONLYDIR);
    if (watch < 0) {
        // A folder that does not exist has nothing to notice.
        return;
    }
    // The same folder under another spelling shares its watch.
    watches[folder] = watch;
    folders[watch].push_back(folder);
}

void FileWatcher::watch(const std::vector<std::string>& paths)
{
    // Only the file list is replaced; folder watches from earlier calls stay in place.
    files.clear();
    for (const std::string& path : paths) {
        auto key = folderAndName(dataFilePath(path));
        watchFolder(key.first);
        files[std::move(key)] = path;
    }
}

std::vector<std::string> FileWatcher::changed()
{
    std::vector<std::string> written;
    if (descriptor < 0) {
        return written;
    }
    // Aligned so that event headers read from the buffer can be cast in place.
    alignas(inotify_event) std::array<char, 16384> buffer;
    for (;;) {
        const ssize_t got = read(descriptor, buffer.data(), buffer.size());
        // With the descriptor non-blocking, a read on an empty queue fails instead of waiting,
        // which ends the loop.
        if (got <= 0) {
            break;
        }
        for (ssize_t offset = 0; offset < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + offset);
            // Each record is its header plus len bytes of padded name; the offset moves on before
            // filtering, so skipped records are stepped over too.
            offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            const auto folder = folders.find(event->wd);
            // Events with no name concern the watched folder itself, not a file in it.
            if (folder == folders.end() || event->len == 0) {
                continue;
            }
            for (const std::string& spelling : folder->second) {
                const auto file = files.find({spelling, event->name});
                if (file != files.end() && std::find(written.begin(), written.end(), file->second) == written.end()) {
                    written.push_back(file->second);
                }
            }
        }
    }
    return written;
}

} // namespace platform
