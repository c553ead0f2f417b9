/*
 * Writes the library's debug log to one file per process, using a session shared by every DebugLog
 * object and guarded by a mutex. startIn must run first: it sets the path once and truncates the
 * file, and until then write drops every message. Each message copies the session, formats a line
 * with the milliseconds since start and the source file and line, and appends it by reopening the
 * file. error, explain and warn also keep a per-object reason and warning list for tools to show.
 */
#include "libs/rararchive/DebugLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <vector>

namespace rararchive {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kLogFileMode = 0644;

// O_NOFOLLOW: a link planted under the log's name must not redirect our writes to another file.
bool writeFile(const std::string& path, int openFlags, std::string_view text)
{
    // openFlags adds O_TRUNC or O_APPEND, so one helper both starts and extends the log.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | openFlags, kLogFileMode);
    if (fd < 0)
        return false;
    bool ok = true;
    // write may take fewer bytes than asked, so the rest is retried; a zero or failed write stops
    // with false.
    while (!text.empty()) {
        ssize_t written = ::write(fd, text.data(), text.size());
        if (written <= 0) {
            ok = false;
            break;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    ::close(fd);
    return ok;
}

struct LogSession {
    // Set even when the file could not be made, so later startIn calls do not retry.
    bool started = false;
    std::string path; // empty when the log is off
    Clock::time_point start;
};

std::mutex sessionMutex;
LogSession session;

LogSession currentSession()
{
    // A copy is returned so that formatting and file writes happen outside the lock.
    const std::lock_guard lock(sessionMutex);
    return session;
}

std::string_view fileName(const char* path)
{
    std::string_view name(path);
    // For example "source/libs/rararchive/DebugLog.cpp" gives "DebugLog.cpp"; a path without '/'
    // is returned whole.
    std::size_t slash = name.find_last_of('/');
    return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

} // namespace

std::string formatMessage(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    // A null buffer only measures; the va_copy is needed because args cannot be reused once this
    // call has used it.
    int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text;
    // An empty result or a formatting error gives an empty string.
    if (length > 0) {
        std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), format, args);
        text.assign(buffer.data(), static_cast<std::size_t>(length));
    }
    va_end(args);
    return text;
}

bool DebugLog::startIn(const std::string& folder)
{
    const std::lock_guard lock(sessionMutex);
    if (session.started)
        return !session.path.empty();
    session.started = true;
    session.start = Clock::now();
    // An empty folder means the current directory.
    std::string path = (folder.empty() ? std::string(".") : folder) + "/" + kFileName;
    std::string banner = "Debug log of Ferrin's RIRIredUza\n~^~~~~~~~~~~~~~~~~~~~~~~~~~~~~^~\n";
    banner += formatMessage("(executable compiled on %s at %s)\n\n", __DATE__, __TIME__);
    if (writeFile(path, O_TRUNC, banner))
        session.path = path;
    return !session.path.empty();
}

std::string DebugLog::path()
{
    return currentSession().path;
}

void DebugLog::error(std::string_view message, std::string_view detail, std::source_location where)
{
    if (firstError_.empty())
        firstError_ = message;
    write(message, where);
    explain(detail, where);
}

void DebugLog::explain(std::string_view detail, std::source_location where)
{
    if (detail.empty())
        return;
    // Only the first detail becomes the second line; with no reason yet, the detail is written but
    // not kept.
    if (!firstError_.empty() && firstError_.find('\n') == std::string::npos)
        firstError_.append("\n").append(detail);
    write(detail, where);
}

void DebugLog::warn(std::string_view message, std::string_view detail, std::source_location where)
{
    write(message, where);
    write(detail, where);
    warnings_.append(warnings_.empty() ? "" : "\n").append(detail);
}

std::string printableName(std::string_view name)
{
    std::string shown(name);
    for (char& c : shown) {
        // Covers both signednesses of char: bytes from 0x80 fall below 0x20 when signed and above
        // 0x7E when unsigned.
        if (c < 0x20 || c > 0x7E)
            c = '?';
    }
    return shown;
}

void DebugLog::write(std::string_view message, std::source_location where)
{
    const LogSession log = currentSession();
    if (log.path.empty())
        return;
    auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - log.start);
    std::string_view source = fileName(where.file_name());
    std::string line = formatMessage(" %8u ms (line %u in %.*s):\n              - %.*s\n",
                                     static_cast<unsigned>(elapsed.count()), static_cast<unsigned>(where.line()),
                                     static_cast<int>(source.size()), source.data(),
                                     static_cast<int>(message.size()), message.data());
    writeFile(log.path, O_APPEND, line);
}

} // namespace rararchive
