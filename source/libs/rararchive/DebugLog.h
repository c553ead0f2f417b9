#pragma once

#include <source_location>
#include <string>
#include <string_view>

namespace rararchive {

// The library's debug log, debug_rararchive.txt in the temp directory. The file is created once per
// process, at the first use; each message reopens it so the log survives a crash. An object of this
// class belongs to one extraction or listing and remembers its last error for tools to show.
class DebugLog {
public:
    void write(std::string_view message, std::source_location where = std::source_location::current());
    // Writes a message that explains a failure; the first one is kept as the reason.
    void error(std::string_view message, std::source_location where = std::source_location::current());
    const std::string& firstError() const { return firstError_; }
    // Starts a new request: the next error becomes its reason.
    void clearError() { firstError_.clear(); }

    // Where the log of this process goes, or empty when it could not be created.
    static std::string path();

private:
    std::string firstError_;
};

// printf-style formatting into a string, for log messages.
std::string formatMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace rararchive
