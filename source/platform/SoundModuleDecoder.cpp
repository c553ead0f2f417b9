/*
 * Renders a tracker module with libopenmpt straight to interleaved stereo at the rate asked for,
 * so its output needs no conversion. openModuleDecoder builds the module from the caller's bytes
 * and sets looping, end, seek and dither behaviour before handing it to the decoder.
 */
#include <libopenmpt/libopenmpt.h>

#include <utility>

#include "platform/SoundDecoder.h"

namespace platform {
namespace {

struct ModuleDeleter {
    void operator()(openmpt_module* module) const { openmpt_module_destroy(module); }
};
using ModulePointer = std::unique_ptr<openmpt_module, ModuleDeleter>;

class ModuleDecoder final : public SoundDecoder {
public:
    ModuleDecoder(ModulePointer module, int rate) : module(std::move(module)), rate(rate) {}

    SoundFormat format() const override { return {rate, 2}; }

    // The library may render fewer frames than asked per call, so it is called until the request
    // is met or it returns 0 at the song's end.
    std::size_t read(std::int16_t* out, std::size_t frames) override {
        std::size_t done = 0;
        while (done < frames) {
            const std::size_t got = openmpt_module_read_interleaved_stereo(
                module.get(), rate, frames - done, out + done * 2);
            if (got == 0) {
                break;
            }
            done += got;
        }
        return done;
    }

    void seek(std::uint64_t frame) override {
        // Frames become seconds at this decoder's rate: frame 64000 at 32000 Hz seeks to 2.0 s.
        openmpt_module_set_position_seconds(module.get(), static_cast<double>(frame) / rate);
    }

private:
    ModulePointer module;
    int rate;
};

} // namespace

std::unique_ptr<SoundDecoder> openModuleDecoder(SoundBytes bytes, int rate, bool loop,
                                                std::string& error) {
    int code = OPENMPT_ERROR_OK;
    const char* message = nullptr;
    ModulePointer module(openmpt_module_create_from_memory2(
        bytes.data(), bytes.size(), openmpt_log_func_silent, nullptr, openmpt_error_func_store,
        nullptr, &code, &message, nullptr));
    if (!module) {
        error = "not a module libopenmpt can read";
        if (message != nullptr) {
            error += std::string(" (") + message + ")";
            openmpt_free_string(message);
        }
        return nullptr;
    }
    // The message string is freed on success too, since the library may have set it.
    openmpt_free_string(message);
    // A repeat count of -1 repeats forever; 0 plays the song once.
    openmpt_module_set_repeat_count(module.get(), loop ? -1 : 0);
    // Without this the library adds a short fade-out after the song's last row.
    openmpt_module_ctl_set_text(module.get(), "play.at_end", "stop");
    // Notes struck before a seek target still sound after the seek.
    openmpt_module_ctl_set_boolean(module.get(), "seek.sync_samples", 1);
    // Random dither would make the same tune render differently each time.
    openmpt_module_ctl_set_integer(module.get(), "dither", 0);
    return std::make_unique<ModuleDecoder>(std::move(module), rate);
}

} // namespace platform
