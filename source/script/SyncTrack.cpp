/*
 * Holds sync tracks as row-sorted keys, evaluates them between keys, names their files, and reads
 * and writes them in a binary format. A track file is a 4-byte little-endian key count followed by
 * 9 bytes per key: the row and the float's bits as little-endian 32-bit words, then one
 * interpolation byte. encodeTrackFile and decodeTrackFile are inverses over that layout. SyncTrack
 * keeps one key per row, sorted by row; setKey keeps this order and valueAtRow's binary search
 * relies on it. TrackLibrary owns the tracks by name and creates each on first request.
 */
#include "script/SyncTrack.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::size_t CountBytes = 4;
constexpr std::size_t KeyBytes = 9;

float interpolate(const TrackKey& from, const TrackKey& to, double row)
{
    // t runs from 0 at from.row to 1 at to.row; neighbouring keys have distinct rows, so the
    // divisor is not zero.
    const double t = (row - from.row) / (static_cast<double>(to.row) - from.row);
    double share = 0.0;
    // The earlier key's interpolation shapes the whole segment. At t = 0.5, linear and smooth go
    // half way and ramp a quarter; step holds the earlier value until the next key.
    switch (from.interpolation) {
    case TrackInterpolation::Step:
        return from.value;
    case TrackInterpolation::Linear:
        share = t;
        break;
    case TrackInterpolation::Smooth:
        share = t * t * (3.0 - 2.0 * t);
        break;
    case TrackInterpolation::Ramp:
        share = t * t;
        break;
    }
    return static_cast<float>(from.value + (static_cast<double>(to.value) - from.value) * share);
}

bool rowBefore(const TrackKey& key, std::int32_t row)
{
    return key.row < row;
}

void putLittleEndian(std::vector<unsigned char>& bytes, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8) {
        bytes.push_back(static_cast<unsigned char>(value >> shift));
    }
}

std::uint32_t getLittleEndian(const unsigned char* bytes)
{
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// The page's C++ library has no std::bit_cast.
std::uint32_t bitsOf(float value)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

float floatOf(std::uint32_t bits)
{
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

bool keptInFileName(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '/';
}

} // namespace

void SyncTrack::setKey(const TrackKey& key)
{
    // lower_bound with rowBefore finds the first key at or after the row, which is where a new key
    // keeps the order.
    const auto at = std::lower_bound(trackKeys.begin(), trackKeys.end(), key.row, rowBefore);
    // A key at the same row is overwritten, so a row never holds two keys.
    if (at != trackKeys.end() && at->row == key.row) {
        *at = key;
    } else {
        trackKeys.insert(at, key);
    }
}

void SyncTrack::deleteKey(std::int32_t row)
{
    const auto at = std::lower_bound(trackKeys.begin(), trackKeys.end(), row, rowBefore);
    if (at != trackKeys.end() && at->row == row) {
        trackKeys.erase(at);
    }
}

void SyncTrack::setKeys(std::vector<TrackKey> keys)
{
    trackKeys.clear();
    // Going through setKey sorts unsorted input and lets a later key for a row replace an earlier
    // one.
    for (const TrackKey& key : keys) {
        setKey(key);
    }
}

float SyncTrack::valueAtRow(double row) const
{
    if (trackKeys.empty()) {
        return 0.0f;
    }
    // The first key after the row.
    const auto next = std::upper_bound(trackKeys.begin(), trackKeys.end(), row,
                                       [](double at, const TrackKey& key) { return at < key.row; });
    // At or before the first key a row gets the first value; past the last key, the last value.
    if (next == trackKeys.begin()) {
        return trackKeys.front().value;
    }
    if (next == trackKeys.end()) {
        return trackKeys.back().value;
    }
    // A row exactly on a key finds that key as next - 1 with t = 0, giving its own value. With
    // keys at row 0 (value 0, linear) and row 10 (value 1), row 2.5 gives 0.25.
    return interpolate(*(next - 1), *next, row);
}

std::string trackFileName(std::string_view trackName)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string file = "sync_";
    for (const char c : trackName) {
        // '-' is not kept, so it appears only as the start of an escape and two names cannot share
        // a file; "cam:x" gives "sync_cam-3Ax.track".
        if (keptInFileName(c)) {
            file += c;
        } else {
            const auto byte = static_cast<unsigned char>(c);
            file += '-';
            file += hex[byte >> 4];
            file += hex[byte & 0x0F];
        }
    }
    return file + ".track";
}

std::string trackNameProblem(std::string_view trackName)
{
    if (trackName.empty()) {
        return "a track needs a name";
    }
    // Only '/' survives into the file name as a separator; the first part carries "sync_".
    std::size_t begin = 0;
    for (;;) {
        // min turns npos into the end of the name, so the last part is handled like the others.
        const std::size_t slash = std::min(trackName.find('/', begin), trackName.size());
        const std::string_view part = trackName.substr(begin, slash - begin);
        if (part == "..") {
            return "track \"" + std::string(trackName) + "\" would have its file outside the production's folder";
        }
        // Since an empty name is rejected above, this rejects every empty part: "/a", "a//b" and
        // "a/" all fail.
        if (part.empty() && (begin > 0 || slash < trackName.size())) {
            return "track \"" + std::string(trackName) + "\" has an empty part between slashes";
        }
        if (slash == trackName.size()) {
            return {};
        }
        begin = slash + 1;
    }
}

std::vector<unsigned char> encodeTrackFile(const std::vector<TrackKey>& keys)
{
    std::vector<unsigned char> bytes;
    bytes.reserve(CountBytes + KeyBytes * keys.size());
    putLittleEndian(bytes, static_cast<std::uint32_t>(keys.size()));
    for (const TrackKey& key : keys) {
        // The row's two's-complement bits are stored as they are and cast back on decoding, so
        // negative rows survive the round trip.
        putLittleEndian(bytes, static_cast<std::uint32_t>(key.row));
        putLittleEndian(bytes, bitsOf(key.value));
        bytes.push_back(static_cast<unsigned char>(key.interpolation));
    }
    return bytes;
}

std::optional<std::vector<TrackKey>> decodeTrackFile(const unsigned char* bytes, std::size_t size, std::string* problem)
{
    if (size < CountBytes) {
        *problem = "it is " + std::to_string(size) + " bytes long, too short for its key count";
        return std::nullopt;
    }
    // Read as signed, a count with the top bit set is negative and rejected. Dividing the
    // remaining size by KeyBytes avoids multiplying a huge count: 22 bytes hold (22 − 4) / 9 = 2
    // keys.
    const auto count = static_cast<std::int32_t>(getLittleEndian(bytes));
    // Checked against the size before anything is allocated for the keys.
    if (count < 0 || static_cast<std::size_t>(count) > (size - CountBytes) / KeyBytes) {
        *problem = "it claims " + std::to_string(count) + " keys, and its " + std::to_string(size) +
                   " bytes hold " + std::to_string((size - CountBytes) / KeyBytes);
        return std::nullopt;
    }
    std::vector<TrackKey> keys;
    keys.reserve(static_cast<std::size_t>(count));
    for (std::int32_t index = 0; index < count; ++index) {
        const unsigned char* key = bytes + CountBytes + KeyBytes * static_cast<std::size_t>(index);
        // Byte 8 of each key holds the interpolation. It is checked before the key is kept, and
        // the error numbers keys from 1.
        const unsigned char interpolation = key[8];
        if (interpolation > LastTrackInterpolation) {
            *problem = "key " + std::to_string(index + 1) + " has interpolation " + std::to_string(interpolation) +
                       ", where 0 to 3 (step, linear, smooth, ramp) are known";
            return std::nullopt;
        }
        keys.push_back({static_cast<std::int32_t>(getLittleEndian(key)), floatOf(getLittleEndian(key + 4)),
                        static_cast<TrackInterpolation>(interpolation)});
    }
    return keys;
}

SyncTrack& TrackLibrary::track(const std::string& name)
{
    // operator[] inserts an empty slot for a new name, which is filled at once, so any name yields
    // a track.
    std::unique_ptr<SyncTrack>& slot = tracks[name];
    if (!slot) {
        slot = std::make_unique<SyncTrack>(name);
    }
    // Each track lives in its own allocation, so the returned reference stays valid when other
    // names are added later.
    return *slot;
}

const SyncTrack* TrackLibrary::find(std::string_view name) const
{
    const auto found = tracks.find(name);
    // Unlike track, find never creates an entry and gives nullptr for an unknown name.
    return found == tracks.end() ? nullptr : found->second.get();
}

std::vector<std::string> TrackLibrary::names() const
{
    std::vector<std::string> all;
    for (const auto& [name, track] : tracks) {
        all.push_back(name);
    }
    return all;
}
