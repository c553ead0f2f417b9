#pragma once

#include <source_location>
#include <string>
#include <string_view>

namespace rararchive {

// The library's debug log, debug_rararchive.txt in the folder the program keeps its logs in. The
// file is created once per process, by startIn; until then, and when it cannot be created, the
// messages go nowhere. Each message reopens it so the log survives a crash. An object of this class
// belongs to one extraction or listing and remembers its first error for tools to show.
class DebugLog {
public:
    void write(std::string_view message, std::source_location where = std::source_location::current());
    // Writes a message that explains a failure; the first one is kept as the reason.
    void error(std::string_view message, std::source_location where = std::source_location::current());
    const std::string& firstError() const { return firstError_; }
    // Starts a new request: the next error becomes its reason.
    void clearError() { firstError_.clear(); }

    static constexpr const char* kFileName = "debug_rararchive.txt";

    // Starts the log of this process in folder, truncating an earlier one; never through a
    // symbolic link, which a shared folder could hold under that name. Only the first call
    // counts. False when the log is off.
    static bool startIn(const std::string& folder);
    // Where the log of this process goes, or empty when it is off.
    static std::string path();

private:
    std::string firstError_;
};

// printf-style formatting into a string, for log messages.
std::string formatMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace rararchive
