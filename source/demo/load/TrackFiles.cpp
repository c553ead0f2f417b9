/*
 * Reads and writes the script's sync track files. Each track the script uses maps to a file name;
 * `readTracks` reads each through the caller's `ReadDataFile` and decodes it, stopping at the
 * first failure. `applyTrackKeys` then sets the decoded keys into a `TrackLibrary`.
 * `writeTrackFiles` goes the other way, encoding a library track's keys and writing its file
 * through `writeWhole`.
 */
#include "demo/load/TrackFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <utility>

#include "platform/DataFileName.h"

namespace {

std::string trackError(const TrackUse& use, const std::string& file, const std::string& why)
{
    return "Cannot read track '" + use.name + "' (line " + std::to_string(use.line) + ") from '" + file + "': " + why;
}

// Writes `path` plus ".new` first (for example "x.track" becomes "x.track.new") and renames it
// onto `path` only once fully written and closed; any failure removes the temporary, so a failure
// before the rename leaves `path` untouched.
bool writeWhole(const std::string& path, const std::vector<unsigned char>& bytes, std::string* error)
{
    const std::string temporary = path + ".new";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr) {
        *error = "cannot write '" + temporary + "': " + std::strerror(errno);
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Saved before `fclose`, which may change `errno`: a short write reports this code, a failed
    // close reports its own.
    const int writeErrno = errno;
    if (std::fclose(file) != 0 || !written) {
        *error = "cannot write '" + temporary + "': " + std::strerror(written ? errno : writeErrno);
        std::remove(temporary.c_str());
        return false;
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        *error = "cannot replace '" + path + "': " + std::strerror(errno);
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace

std::vector<std::string> trackFiles(const ProductionScript& script)
{
    std::vector<std::string> files;
    for (const TrackUse& use : tracksUsed(script)) {
        files.push_back(trackFileName(use.name));
    }
    return files;
}

std::optional<std::vector<TrackKey>> readTrackKeys(const TrackUse& use, const ReadDataFile& read, std::string* error)
{
    const std::string file = trackFileName(use.name);
    std::string reason;
    const std::optional<DataFile> data = read(file, &reason);
    if (!data) {
        *error = trackError(use, file, reason);
        return std::nullopt;
    }
    // `reason` is reused here, so a decode failure reports only the decoder's text.
    std::optional<std::vector<TrackKey>> keys = decodeTrackFile(data->data(), data->size, &reason);
    if (!keys) {
        *error = trackError(use, file, "the file is damaged: " + reason);
    }
    return keys;
}

std::optional<TrackKeysByName> readTracks(const ProductionScript& script, const ReadDataFile& read,
                                          const std::function<bool(const std::string&)>& skip, std::string* error)
{
    TrackKeysByName loaded;
    for (const TrackUse& use : tracksUsed(script)) {
        // An empty `skip` function skips nothing.
        if (skip && skip(use.name)) {
            continue;
        }
        // The first unreadable track ends the whole read: no partial list is returned, and
        // `*error` holds that track's message.
        std::optional<std::vector<TrackKey>> keys = readTrackKeys(use, read, error);
        if (!keys) {
            return std::nullopt;
        }
        loaded.emplace_back(use.name, std::move(*keys));
    }
    return loaded;
}

void applyTrackKeys(const TrackKeysByName& keys, TrackLibrary& tracks,
                    const std::function<bool(const std::string&)>& skip)
{
    for (const auto& [name, trackKeys] : keys) {
        if (!(skip && skip(name))) {
            tracks.track(name).setKeys(trackKeys);
        }
    }
}

bool writeTrackFiles(const TrackLibrary& tracks, const std::vector<std::string>& names, std::string* error)
{
    for (const std::string& name : names) {
        const SyncTrack* track = tracks.find(name);
        // A name with no track in the library is passed over, not reported as an error.
        if (track == nullptr) {
            continue;
        }
        const std::filesystem::path path = platform::dataFilePath(trackFileName(name));
        std::error_code failed;
        // A bare file name has no folder to make, and `failed` then stays clear.
        if (path.has_parent_path()) {
            std::filesystem::create_directories(path.parent_path(), failed);
        }
        if (failed) {
            *error = "cannot make the folder '" + path.parent_path().string() + "': " + failed.message();
            return false;
        }
        if (!writeWhole(path.string(), encodeTrackFile(track->keys()), error)) {
            return false;
        }
    }
    return true;
}
