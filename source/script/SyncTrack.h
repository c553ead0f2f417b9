#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A sync editor's track: named values keyed by row, the way the editor and its track files
// hold them. Rows are the production's musical grid (see MusicalTime).

enum class TrackInterpolation : std::uint8_t { Step = 0, Linear = 1, Smooth = 2, Ramp = 3 };
inline constexpr std::uint8_t LastTrackInterpolation = 3;

struct TrackKey {
    std::int32_t row = 0;
    float value = 0.0f;
    TrackInterpolation interpolation = TrackInterpolation::Step;

    bool operator==(const TrackKey&) const = default;
};

class SyncTrack {
public:
    explicit SyncTrack(std::string name) : trackName(std::move(name)) {}

    const std::string& name() const { return trackName; }
    // Sorted by row, one key a row.
    const std::vector<TrackKey>& keys() const { return trackKeys; }

    // A key at a row that has one replaces it.
    void setKey(const TrackKey& key);
    void deleteKey(std::int32_t row);
    // Sorted; of keys on the same row the last counts.
    void setKeys(std::vector<TrackKey> keys);

    // Before the first key its value, after the last the last; no keys: 0. Between two keys
    // the earlier one's interpolation, t the share of the way between their rows: step keeps
    // its value, linear t, smooth t*t*(3-2t), ramp t*t.
    float valueAtRow(double row) const;

private:
    std::string trackName;
    std::vector<TrackKey> trackKeys;
};

// "sync_" + the name with every character other than letters, digits, '.', '_' and '/' as
// '-' and two upper-case hex digits + ".track": the file the editor's library saves a track to.
std::string trackFileName(std::string_view trackName);
// "" or why a track of this name cannot have a file inside the production's folder: its file
// name would climb out of it ("..") or name no file (an empty part).
std::string trackNameProblem(std::string_view trackName);

// Little-endian: an int32 key count, then per key an int32 row, a float32 value and a uint8
// interpolation.
std::vector<unsigned char> encodeTrackFile(const std::vector<TrackKey>& keys);
// nullopt, with why in *problem, for a file shorter than its count says or an interpolation
// above ramp.
std::optional<std::vector<TrackKey>> decodeTrackFile(const unsigned char* bytes, std::size_t size,
                                                     std::string* problem);

// The tracks a run plays from, by name. A track lives as long as the library, so that effects
// made from one script keep reading it when a reload or the editor changes its keys.
class TrackLibrary {
public:
    // The track of that name, made empty when new.
    SyncTrack& track(const std::string& name);
    const SyncTrack* find(std::string_view name) const;
    std::vector<std::string> names() const;

private:
    std::map<std::string, std::unique_ptr<SyncTrack>, std::less<>> tracks;
};
