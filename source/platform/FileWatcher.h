#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

namespace platform {

// Notices when any of a set of files is written: a save in place (the writer closes the file)
// and an editor's write to a new file renamed over the old one alike. It watches the folders
// that hold the files, so a file that does not exist yet is noticed once it appears.
// Polled, never blocking; the main thread owns it.
class FileWatcher {
public:
    FileWatcher();
    ~FileWatcher();
    FileWatcher(const FileWatcher&) = delete;
    FileWatcher& operator=(const FileWatcher&) = delete;

    // False with the reason in `error` when the system gives no watching at all.
    bool ready(std::string& error) const;
    // Replaces the set of files watched; paths are compared as given, folder and name.
    void watch(const std::vector<std::string>& paths);
    // The watched files written since the last call, as they were given; empty when none.
    std::vector<std::string> changed();

private:
    void watchFolder(const std::string& folder);

    int descriptor = -1;
    std::string failure;
    // Watch descriptor -> folder, and folder -> descriptor.
    std::map<int, std::vector<std::string>> folders;
    std::map<std::string, int> watches;
    // (folder, name) of every watched file -> the path as the caller gave it.
    std::map<std::pair<std::string, std::string>, std::string> files;
};

} // namespace platform
