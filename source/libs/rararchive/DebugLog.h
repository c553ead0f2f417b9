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
    // Writes a message that explains a failure, and the detail of what failed (which entry, what
    // was found) as a message of its own; the first one is kept as the reason, the detail on its
    // second line.
    void error(std::string_view message, std::string_view detail = {},
               std::source_location where = std::source_location::current());
    // Adds the detail to a reason that has none yet, and writes it.
    void explain(std::string_view detail, std::source_location where = std::source_location::current());
    // Writes a warning and keeps it, since it may explain a failure that comes later.
    void warn(std::string_view message, std::string_view detail,
              std::source_location where = std::source_location::current());
    const std::string& firstError() const { return firstError_; }
    // The details of the warnings since the last clearError, one a line.
    const std::string& warnings() const { return warnings_; }
    // Starts a new request: the next error becomes its reason.
    void clearError()
    {
        firstError_.clear();
        warnings_.clear();
    }

    static constexpr const char* kFileName = "debug_rararchive.txt";

    // Starts the log of this process in folder, truncating an earlier one; never through a
    // symbolic link, which a shared folder could hold under that name. Only the first call
    // counts. False when the log is off.
    static bool startIn(const std::string& folder);
    // Where the log of this process goes, or empty when it is off.
    static std::string path();

private:
    std::string firstError_;
    std::string warnings_;
};

// The name as a message shows it: bytes that are not printable ASCII become '?', since a damaged
// header may hold anything.
std::string printableName(std::string_view name);

// printf-style formatting into a string, for log messages.
std::string formatMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace rararchive
