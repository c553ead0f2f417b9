/*
 * Loads data files either from the working directory, reading each whole file into a malloc'ed
 * buffer through a descriptor, or from the archive through rararchive's extraction calls. Every
 * failure returns nullopt, and fail stores the reason text only when the caller passed somewhere
 * to put it. DataSource settles the source once when it is built and again for each file, sending
 * archive reads through one ArchiveSession.
 */
#include "media/DataSource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "libs/rararchive/Extraction.h"
#include "platform/DataFileName.h"

namespace {

// Closes the descriptor on every way out.
class FileDescriptor {
public:
    // A negative descriptor from a failed open is held but never closed; copying is deleted so
    // each descriptor is closed once.
    explicit FileDescriptor(int fd) : fd(fd) {}
    ~FileDescriptor()
    {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd; }

private:
    int fd;
};

// Gives the article-prefixed phrase appended after "not a regular file but ".
const char* fileKind(mode_t mode)
{
    if (S_ISFIFO(mode)) {
        return "a FIFO";
    }
    if (S_ISDIR(mode)) {
        return "a directory";
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return "a device";
    }
    return S_ISSOCK(mode) ? "a socket" : "a special file";
}

// Always returns nullopt, so callers can return its result directly.
std::optional<DataFile> fail(std::string* reason, std::string text)
{
    if (reason != nullptr) {
        *reason = std::move(text);
    }
    return std::nullopt;
}

// Without O_NONBLOCK, opening a FIFO waits for a writer; what is not a regular file is refused
// right after the open, so the flag never affects a read.
constexpr int dataFileFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK;

// A name read with its backslashes as separators is missing when that file cannot be opened.
int openDataFile(const std::string& path)
{
    const std::string file = platform::dataFilePath(path);
    const int fd = ::open(file.c_str(), dataFileFlags);
    // Only a name that dataFilePath changed is reported as missing; for instance EACCES becomes
    // ENOENT, while an unchanged name keeps its own errno.
    if (fd < 0 && file != path) {
        errno = ENOENT;
    }
    return fd;
}

std::optional<DataFile> readFromDirectory(const std::string& path, std::string* reason)
{
    FileDescriptor file(openDataFile(path));
    if (file.get() < 0) {
        return fail(reason, std::strerror(errno));
    }
    struct stat info {};
    // fstat runs on the open descriptor rather than the path, so the type checked is that of the
    // file actually read.
    if (::fstat(file.get(), &info) != 0) {
        return fail(reason, std::strerror(errno));
    }
    if (!S_ISREG(info.st_mode)) {
        return fail(reason, std::string("not a regular file but ") + fileKind(info.st_mode));
    }
    DataFile result;
    // The size is taken once: if the file grows, the bytes past it are not read; if it shrinks,
    // read returns 0 early.
    result.size = static_cast<std::size_t>(info.st_size);
    // One byte more than needed so that an empty file still gets a buffer.
    result.bytes.reset(static_cast<unsigned char*>(std::malloc(result.size + 1)));
    if (!result.bytes) {
        return fail(reason, "out of memory");
    }
    std::size_t done = 0;
    while (done < result.size) {
        const ssize_t got = ::read(file.get(), result.bytes.get() + done, result.size - done);
        // A read interrupted by a signal is retried without counting as a failure.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return fail(reason, std::strerror(errno));
        }
        if (got == 0) {
            return fail(reason, "the file shrank while it was read");
        }
        done += static_cast<std::size_t>(got);
    }
    return result;
}

// The first line says what it always said; the archive's reason, on the line after, says which
// entry and what is wrong with it.
std::optional<DataFile> archiveResult(rararchive::ExtractionResult extracted, std::string* reason)
{
    if (!extracted.ok) {
        std::string detail = extracted.error;
        // Newlines become spaces so the archive's detail stays on the single second line.
        std::replace(detail.begin(), detail.end(), '\n', ' ');
        return fail(reason, std::string("no such entry in ") + ArchiveFileName + ", or it cannot be unpacked\n" + detail);
    }
    DataFile result;
    // The buffer moves into result, whose deleter frees it with std::free.
    result.bytes.reset(extracted.data.release());
    result.size = extracted.size;
    return result;
}

std::optional<DataFile> readFromArchive(const std::string& path, std::string* reason)
{
    return archiveResult(rararchive::extractEntry(ArchiveFileName, path, nullptr), reason);
}

} // namespace

bool archiveAvailable()
{
    // Uses the same non-blocking flags so a FIFO named like the archive does not hang; a failed
    // open short-circuits before fstat.
    FileDescriptor archive(::open(ArchiveFileName, dataFileFlags));
    struct stat info {};
    return archive.get() >= 0 && ::fstat(archive.get(), &info) == 0 && S_ISREG(info.st_mode);
}

std::optional<DataFile> readDataFile(const std::string& path, bool useArchive, std::string* reason)
{
    // Without a session, each archive read is a separate extraction.
    return useArchive ? readFromArchive(path, reason) : readFromDirectory(path, reason);
}

bool looseFileExists(const std::string& path)
{
    struct stat info {};
    // Only checks the type through stat; a regular file that cannot be opened still counts as
    // present.
    return ::stat(platform::dataFilePath(path).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

namespace {

std::vector<std::string> archivedPaths(const std::vector<std::string>& plannedPaths, bool looseFirst)
{
    std::vector<std::string> archived;
    // With looseFirst, paths already present in the folder are left off the session's list, since
    // read takes them from the folder.
    std::copy_if(plannedPaths.begin(), plannedPaths.end(), std::back_inserter(archived),
                 [&](const std::string& path) { return !looseFirst || !looseFileExists(path); });
    return archived;
}

} // namespace

DataSource::DataSource(bool useArchive, const std::vector<std::string>& plannedPaths, bool looseFirst)
    : useArchive(looseFirst ? archiveAvailable() : useArchive), looseFirst(looseFirst)
{
    // this-> is needed because the parameter shadows the member; with looseFirst the member comes
    // from archiveAvailable, not from the parameter.
    if (this->useArchive) {
        session = std::make_unique<rararchive::ArchiveSession>(ArchiveFileName, archivedPaths(plannedPaths, looseFirst));
    }
}

DataSource::~DataSource() = default;

std::optional<DataFile> DataSource::read(const std::string& path, std::string* reason)
{
    // looseFileExists is asked again on every read, so a file added to the folder after
    // construction wins as well.
    if (!useArchive || (looseFirst && looseFileExists(path))) {
        return readFromDirectory(path, reason);
    }
    // session exists here, because it is created whenever useArchive is true.
    return archiveResult(session->take(path), reason);
}
