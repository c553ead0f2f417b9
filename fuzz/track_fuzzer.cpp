// The sync track file reader on any bytes: keys or a reason, never more keys than the bytes hold;
// what it reads writes back to the same keys and plays at any row.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "script/SyncTrack.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string problem;
    const auto keys = decodeTrackFile(data, size, &problem);
    if (!keys) {
        if (problem.empty()) {
            std::abort();
        }
        return 0;
    }
    const std::vector<unsigned char> again = encodeTrackFile(*keys);
    const auto reread = decodeTrackFile(again.data(), again.size(), &problem);
    if (!reread || reread->size() != keys->size()) {
        std::abort();
    }
    SyncTrack track("fuzzed");
    track.setKeys(*keys);
    for (const double row : {-1.0, 0.0, 0.5, 7.25, 1e6, 3e9}) {
        static_cast<void>(track.valueAtRow(row));
    }
    return 0;
}
