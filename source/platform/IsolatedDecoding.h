#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/SoundDecoder.h"

namespace platform {

// Third-party decoders run on bytes from anywhere, and their faults cannot all be ruled out by
// checking those bytes first. These run them in a child process with CPU and memory limits, so
// that a crash or a hang ends the child and gives an error, never the player.

// The whole Ogg Vorbis or MP3 stream decoded at once, as stereo at `rate`; seeking is exact.
std::unique_ptr<SoundDecoder> decodeStreamIsolated(SoundBytes bytes, int rate, std::string& error);

// Plays a module's song once through in a child; true when it survives, so that decoding it
// here is safe too (the decoders are deterministic).
bool moduleSurvivesDecoding(SoundBytes bytes, int rate, std::string& error);

} // namespace platform
