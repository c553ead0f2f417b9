#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace platform {

// Where a live tune's PCM goes. Closing it (destroying it) waits until `fill`
// is no longer running.
class SoundOutput {
public:
    // Called on the output's own thread for interleaved 16-bit stereo frames.
    using Fill = std::function<void(std::int16_t* out, std::size_t frames)>;

    virtual ~SoundOutput() = default;
};

// The default SDL audio device at `rate`, stereo. Null, with the reason in
// `error`, when there is none.
std::unique_ptr<SoundOutput> openSoundDevice(int rate, SoundOutput::Fill fill, std::string& error);

} // namespace platform
