// demopack: lists, extracts and creates the RAR 2.x archives (data.dat) that demoplayer reads.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "libs/rararchive/ArchiveWriter.h"
#include "libs/rararchive/Extraction.h"

namespace fs = std::filesystem;
using namespace rararchive;

namespace {

// Exit codes are 0 for success, 1 for a failed operation and 2 for a bad command line.
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

const char* const kUsage =
    "usage: demopack list ARCHIVE\n"
    "       demopack extract ARCHIVE ENTRY [-o FILE]\n"
    "       demopack create ARCHIVE [--solid] [--store] [--multimedia] [-C DIR] FILE...\n";

// Prints the problem and then the full usage text, returning the usage code.
int usage(const std::string& problem)
{
    std::fprintf(stderr, "demopack: %s\n%s", problem.c_str(), kUsage);
    return kExitUsage;
}

int failure(const std::string& reason)
{
    std::fprintf(stderr, "demopack: %s\n", reason.c_str());
    return kExitFailure;
}

int listCommand(const std::vector<std::string>& args)
{
    if (args.size() != 1)
        return usage("list takes one archive");
    ListResult listing = listArchive(args[0]);
    // One tab-separated line per entry: name, unpacked size, packed size, method as two hex
    // digits, version needed, and flags as four hex digits.
    for (const FileHeader& entry : listing.entries)
        std::printf("%s\t%u\t%u\t0x%02X\t%u\t0x%04X\n", entry.name.c_str(), entry.unpackedSize, entry.packedSize,
                    entry.method, entry.versionNeeded, entry.flags);
    // Entries read before an error are still printed before the failure message.
    if (!listing.ok)
        return failure(args[0] + ": " + listing.error);
    return kExitOk;
}

bool writeAll(std::FILE* file, const std::uint8_t* data, std::size_t size)
{
    // The flush is checked too, so an error hidden in the stdio buffer also counts as failure.
    return std::fwrite(data, 1, size, file) == size && std::fflush(file) == 0;
}

int extractCommand(const std::vector<std::string>& args)
{
    std::vector<std::string> positional;
    std::optional<std::string> outputPath;
    // -o may appear anywhere and the last one wins; every other word is positional.
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "-o") {
            if (i + 1 >= args.size())
                return usage("-o needs a file");
            outputPath = args[++i];
        } else {
            positional.push_back(args[i]);
        }
    }
    if (positional.size() != 2)
        return usage("extract takes an archive and an entry name");
    ExtractionResult result = extractEntry(positional[0], positional[1], nullptr);
    if (!result.ok)
        return failure("cannot extract " + positional[1] + " from " + positional[0] + ": " + result.error);
    // Without -o the entry's bytes go to stdout.
    if (!outputPath)
        return writeAll(stdout, result.data.get(), result.size) ? kExitOk
                                                                 : failure(std::string("stdout: ") + std::strerror(errno));
    std::FILE* file = std::fopen(outputPath->c_str(), "wb");
    bool written = file && writeAll(file, result.data.get(), result.size);
    // errno is saved at once, so it names whichever of fopen or the write failed.
    int error = errno;
    // A close error only replaces the result when the write had succeeded, so the first error is
    // the one reported.
    if (file && std::fclose(file) != 0 && written) {
        written = false;
        error = errno;
    }
    return written ? kExitOk : failure(*outputPath + ": " + std::strerror(error));
}

std::uint32_t dosTime(std::time_t time)
{
    std::tm local{};
    // A time before 1980, or one localtime_r cannot convert, is stored as 0.
    if (!localtime_r(&time, &local) || local.tm_year < 80)
        return 0;
    // DOS layout: years since 1980 in bits 25 and up, month 21-24, day 16-20, hour 11-15, minute
    // 5-10, and seconds halved in 0-4, so 59 seconds is stored as 29.
    return static_cast<std::uint32_t>((local.tm_year - 80) << 25 | (local.tm_mon + 1) << 21 | local.tm_mday << 16 |
                                      local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2);
}

// A name as the archive stores it: relative, forward slashes, no "." or ".." steps.
std::optional<std::string> storedName(const std::string& given)
{
    // lexically_normal folds "a/./b" to "a/b" and "a/../c" to "c"; any ".." left after that, as in
    // "../x", would leave the base.
    fs::path path = fs::path(given).lexically_normal();
    if (path.is_absolute() || path.empty())
        return std::nullopt;
    for (const fs::path& part : path)
        if (part == "..")
            return std::nullopt;
    std::string name = path.generic_string();
    // A directory argument such as "dir/" keeps a trailing separator after normalising, and it is
    // stripped here.
    while (!name.empty() && name.back() == '/')
        name.pop_back();
    // "." alone, which "./" or "a/.." normalise to, would name the base itself and is refused.
    if (name.empty() || name == ".")
        return std::nullopt;
    return name;
}

struct Source {
    // The name the entry gets inside the archive.
    std::string name;
    // Where the file is read from on disk.
    fs::path path;
};

// Every regular file a command-line FILE stands for, directories expanded in name order.
bool collectSources(const fs::path& base, const std::string& given, std::vector<Source>& sources, std::string& error)
{
    std::optional<std::string> name = storedName(given);
    if (!name) {
        error = given + ": names must be relative to -C and must not leave it";
        return false;
    }
    fs::path path = base / *name;
    std::error_code code;
    if (fs::is_directory(path, code)) {
        std::vector<Source> found;
        // Iteration stops at the first error, which is then reported below.
        for (auto it = fs::recursive_directory_iterator(path, code); !code && it != fs::recursive_directory_iterator();
             it.increment(code)) {
            if (it->is_regular_file(code))
                found.push_back({*name + "/" + it->path().lexically_relative(path).generic_string(), it->path()});
        }
        if (code) {
            error = path.string() + ": " + code.message();
            return false;
        }
        // Sorting is done within one argument only; across arguments the command-line order is
        // kept.
        std::sort(found.begin(), found.end(), [](const Source& a, const Source& b) { return a.name < b.name; });
        sources.insert(sources.end(), found.begin(), found.end());
        return true;
    }
    if (!fs::is_regular_file(path, code)) {
        error = path.string() + ": " + (code ? code.message() : "not a regular file or directory");
        return false;
    }
    sources.push_back({*name, path});
    return true;
}

bool loadFile(const Source& source, PackFile& file, std::string& error)
{
    std::ifstream in(source.path, std::ios::binary);
    struct stat info {};
    // errno comes from whichever of the open or stat failed.
    if (!in || ::stat(source.path.c_str(), &info) != 0) {
        error = source.path.string() + ": " + std::strerror(errno);
        return false;
    }
    file.name = source.name;
    // The whole file is read into memory.
    file.data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        error = source.path.string() + ": read error";
        return false;
    }
    file.dosTime = dosTime(info.st_mtime);
    // The mode bits from stat are stored as the attributes unchanged.
    file.attributes = info.st_mode;
    return true;
}

// The reader cannot tell apart names that differ only in case or separators.
bool checkDistinct(const std::vector<Source>& sources, std::string& error)
{
    std::map<std::string, std::string> seen;
    for (const Source& source : sources) {
        // Names are keyed by canonicalName, so the first pair that maps to the same key is
        // reported.
        auto [it, added] = seen.emplace(canonicalName(source.name), source.name);
        if (!added) {
            error = "the names " + it->second + " and " + source.name + " would be the same entry";
            return false;
        }
    }
    return true;
}

// Written beside the target and renamed over it, so a failure never leaves half an archive.
bool writeArchiveFile(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string& error)
{
    std::string temporary = path + ".XXXXXX";
    // mkstemp fills in the X's with unique characters and creates the file beside the target, so
    // rename stays within one filesystem.
    int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    std::size_t done = 0;
    // The loop retries short writes and stops on an error or a zero-byte write.
    while (done < bytes.size()) {
        ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written <= 0)
            break;
        done += static_cast<std::size_t>(written);
    }
    // errno is saved before fchmod and close can change it.
    int writeError = errno;
    // mkstemp creates the file as 0600; fchmod gives it the usual 0644.
    bool ok = done == bytes.size() && ::fchmod(fd, 0644) == 0;
    // close runs even after a failed write, so the descriptor is always released.
    ok = ::close(fd) == 0 && ok;
    if (ok && std::rename(temporary.c_str(), path.c_str()) == 0)
        return true;
    // When every byte was written, the failure came from fchmod, close or rename, so the current
    // errno applies; otherwise the saved write error does.
    error = path + ": " + std::strerror(done == bytes.size() ? errno : writeError);
    ::unlink(temporary.c_str());
    return false;
}

// A bar on stderr while a big input packs, redrawn when the shown percentage changes.
class ProgressBar {
public:
    // The bar is shown only for inputs over 4 MiB, which is 4,194,304 bytes.
    static constexpr std::uint64_t kShownFrom = 4 << 20;
    static constexpr int kWidth = 40;

    void show(std::uint64_t done, std::uint64_t total)
    {
        // A total of zero counts as done; 3 MB of 8 MB gives 37.
        int percent = total == 0 ? 100 : static_cast<int>(done * 100 / total);
        // Redrawing only on a new integer percentage caps it at 101 draws.
        if (percent == shown_)
            return;
        shown_ = percent;
        // At 37 percent, 37*40/100 = 14 of the 40 cells are filled.
        int filled = percent * kWidth / 100;
        std::fprintf(stderr, "\rPacking [%s%s] %3d%% (%.1f of %.1f MB)", std::string(filled, '#').c_str(),
                     std::string(kWidth - filled, ' ').c_str(), percent, done / 1e6, total / 1e6);
        std::fflush(stderr);
    }

    void finish()
    {
        // A newline is written only if a bar was drawn, so small or silent packs print nothing.
        if (shown_ >= 0)
            std::fputc('\n', stderr);
        shown_ = -1;
    }

private:
    int shown_ = -1;
};

int createCommand(const std::vector<std::string>& args)
{
    PackOptions options;
    fs::path base = ".";
    std::vector<std::string> files;
    std::optional<std::string> archive;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Options may appear anywhere; the first other word is the archive, and the rest are
        // files. A lone "-" counts as a name.
        if (arg == "--solid")
            options.solid = true;
        else if (arg == "--store")
            options.store = true;
        else if (arg == "--multimedia")
            options.encoder.multimedia = true;
        else if (arg == "-C" && i + 1 < args.size())
            base = args[++i];
        else if (arg == "-C")
            return usage("-C needs a directory");
        else if (arg.size() > 1 && arg[0] == '-')
            return usage("unknown option " + arg);
        else if (!archive)
            archive = arg;
        else
            files.push_back(arg);
    }
    if (!archive || files.empty())
        return usage("create takes an archive and at least one file");

    std::string error;
    std::vector<Source> sources;
    // Every argument is expanded and checked before any file is read, so a bad name stops the run
    // before loading.
    for (const std::string& given : files)
        if (!collectSources(base, given, sources, error))
            return failure(error);
    if (!checkDistinct(sources, error))
        return failure(error);
    // Every input is held in memory at once before packing.
    std::vector<PackFile> packFiles(sources.size());
    for (std::size_t i = 0; i < sources.size(); ++i)
        if (!loadFile(sources[i], packFiles[i], error))
            return failure(error);
    ProgressBar bar;
    // Progress is only drawn when stderr is a terminal.
    if (::isatty(STDERR_FILENO))
        options.progress = [&bar](std::uint64_t done, std::uint64_t total) {
            if (total > ProgressBar::kShownFrom)
                bar.show(done, total);
        };
    PackResult packed = packArchive(packFiles, options);
    // The bar line is ended first, so an error message starts on a fresh line.
    bar.finish();
    if (!packed.ok)
        return failure(packed.error);
    // The archive file is only written after packing has succeeded.
    if (!writeArchiveFile(*archive, packed.archive, error))
        return failure(error);
    return kExitOk;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return usage("no command");
    std::string command = argv[1];
    std::vector<std::string> args(argv + 2, argv + argc);
    if (command == "list")
        return listCommand(args);
    if (command == "extract")
        return extractCommand(args);
    if (command == "create")
        return createCommand(args);
    // Help goes to stdout with success, unlike the usage errors, which go to stderr.
    if (command == "--help" || command == "-h") {
        std::fputs(kUsage, stdout);
        return kExitOk;
    }
    return usage("unknown command " + command);
}
