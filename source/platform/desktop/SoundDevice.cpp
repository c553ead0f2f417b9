#include "platform/SoundDevice.h"

#include <SDL.h>
#include <alsa/asoundlib.h>

namespace platform {
namespace {

// libasound prints its own diagnostics straight to stderr while SDL probes for a device
// ("ALSA lib confmisc.c:855 ..."), eight lines on a machine without a sound card. The
// reason that matters reaches the user through SDL_GetError and our own message; these
// lines only bury it.
void dropAlsaDiagnostic(const char*, int, const char*, int, const char*, ...) {}

// Routes libasound's diagnostics to our handler for as long as the device is being opened.
// SDL loads the same libasound we link, so the handler reaches the copy SDL uses.
class QuietAlsa {
public:
    QuietAlsa() { snd_lib_error_set_handler(&dropAlsaDiagnostic); }
    ~QuietAlsa() { snd_lib_error_set_handler(nullptr); }
    QuietAlsa(const QuietAlsa&) = delete;
    QuietAlsa& operator=(const QuietAlsa&) = delete;
};

// About 16 to 23 ms a buffer: small enough to keep the clock close to what is heard.
Uint16 bufferFrames(int rate) {
    return rate > 32000 ? 1024 : 512;
}

class SdlSoundDevice final : public SoundOutput {
public:
    explicit SdlSoundDevice(Fill fill) : fill(std::move(fill)) {}

    ~SdlSoundDevice() override {
        if (device != 0) {
            SDL_CloseAudioDevice(device);
        }
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    bool open(int rate, std::string& error) {
        SDL_AudioSpec wanted{};
        wanted.freq = rate;
        wanted.format = AUDIO_S16SYS;
        wanted.channels = 2;
        wanted.samples = bufferFrames(rate);
        wanted.callback = &SdlSoundDevice::callback;
        wanted.userdata = this;
        SDL_AudioSpec obtained{};
        // No changes allowed: SDL converts to whatever the hardware wants.
        device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
        if (device == 0) {
            error = SDL_GetError();
            return false;
        }
        SDL_PauseAudioDevice(device, 0);
        return true;
    }

private:
    static void callback(void* self, Uint8* stream, int length) {
        const auto frames = static_cast<std::size_t>(length) / (2 * sizeof(std::int16_t));
        static_cast<SdlSoundDevice*>(self)->fill(reinterpret_cast<std::int16_t*>(stream), frames);
    }

    Fill fill;
    SDL_AudioDeviceID device = 0;
};

} // namespace

std::unique_ptr<SoundOutput> openSoundDevice(int rate, SoundOutput::Fill fill, std::string& error) {
    const QuietAlsa quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = SDL_GetError();
        return nullptr;
    }
    // From here on the device's destructor balances the subsystem's start.
    auto device = std::make_unique<SdlSoundDevice>(std::move(fill));
    if (!device->open(rate, error)) {
        return nullptr;
    }
    return device;
}

} // namespace platform
