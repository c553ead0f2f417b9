#include "platform/SoundDecoder.h"

namespace platform {

std::unique_ptr<SoundDecoder> openStreamDecoder(SoundBytes bytes, int rate, std::string& error) {
    // Ogg first: its check is strict, while the MP3 reader hunts for frame syncs anywhere.
    std::string vorbisError;
    std::string mp3Error;
    auto decoder = openVorbisDecoder(bytes, vorbisError);
    if (!decoder) {
        decoder = openMp3Decoder(bytes, mp3Error);
    }
    if (!decoder) {
        error = vorbisError + "; " + mp3Error;
        return nullptr;
    }
    return convertSound(std::move(decoder), {rate, 2}, error);
}

} // namespace platform
