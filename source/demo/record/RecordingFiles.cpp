/*
 * Filesystem helpers for a capture. makeDirectories creates a path one prefix at a time and
 * records which folders it made, so removeEmptyDirectories can undo them in reverse order. The
 * others split paths and quote text for a printed shell command.
 */
#include "demo/record/RecordingFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

bool makeDirectories(const std::string& path, std::string* error, std::vector<std::string>* made)
{
    std::string partial;
    for (std::size_t i = 0; i <= path.size(); ++i) {
        // Each prefix ending before a '/' is tried, and then the whole path: "out/a/b" tries
        // "out", "out/a" and "out/a/b". A leading '/' is skipped, so "/" itself is never a prefix.
        if (i == path.size() || (path[i] == '/' && i > 0)) {
            partial = path.substr(0, i);
            if (::mkdir(partial.c_str(), 0777) == 0) {
                if (made != nullptr) {
                    made->push_back(partial);
                }
            } else if (errno != EEXIST) {
                *error = "cannot create " + partial + ": " + std::strerror(errno);
                return false;
            }
        }
    }
    struct stat info {};
    // EEXIST also comes back for a plain file of that name, so the final stat is what proves a
    // folder.
    if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        *error = path + " is not a folder";
        return false;
    }
    return true;
}

void removeEmptyDirectories(const std::vector<std::string>& made)
{
    // Reverse order removes children before their parents; rmdir fails on a folder that is not
    // empty, which leaves it in place.
    for (auto folder = made.rbegin(); folder != made.rend(); ++folder) {
        ::rmdir(folder->c_str());
    }
}

std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    // For example, "clip" gives ".", "/clip" gives "/" and "a/b/clip" gives "a/b".
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string withoutExtension(const std::string& path)
{
    const std::size_t dot = path.rfind('.');
    const std::size_t slash = path.rfind('/');
    // The dot must come after the first character of the last component: "out/video.mp4" gives
    // "out/video", while "out/.hidden" and "a.b/c" stay whole.
    return dot != std::string::npos && (slash == std::string::npos || dot > slash + 1) ? path.substr(0, dot) : path;
}

std::string shellQuoted(const std::string& text)
{
    std::string quoted = "'";
    for (const char c : text) {
        // Each quote becomes '\'': it closes the quoting, adds an escaped quote and reopens.
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}
