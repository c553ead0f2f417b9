// The platform layer's sound device for the page: a Web Audio script processor pulls 16-bit
// stereo frames from the tune as the native device's callback does. The audio context's
// sample rate is the tune's, so the browser resamples, not us.
#include "platform/SoundDevice.h"

#include <emscripten.h>

#include <vector>

namespace {

// About 21 ms a buffer at 48 kHz, as the native device asks for.
int bufferFrames(int rate) { return rate > 32000 ? 1024 : 512; }

EM_JS(int, webOpenSound, (int rate, int frames, void* device), {
    const AudioContext = window.AudioContext || window.webkitAudioContext;
    if (!AudioContext) return 0;
    let context;
    try {
        context = new AudioContext({sampleRate: rate, latencyHint: 'interactive'});
    } catch (e) {
        return 0;
    }
    const node = context.createScriptProcessor(frames, 0, 2);
    node.onaudioprocess = function(event) {
        const left = event.outputBuffer.getChannelData(0);
        const right = event.outputBuffer.getChannelData(1);
        const samples = Module._webSoundFill(device, left.length) >> 1;
        for (let i = 0; i < left.length; ++i) {
            left[i] = HEAP16[samples + 2 * i] / 32768;
            right[i] = HEAP16[samples + 2 * i + 1] / 32768;
        }
    };
    node.connect(context.destination);
    context.resume();
    Module.webSound = {context: context, node: node};
    return 1;
});

EM_JS(void, webCloseSound, (), {
    const sound = Module.webSound;
    if (!sound) return;
    sound.node.onaudioprocess = null;
    sound.node.disconnect();
    sound.context.close();
    Module.webSound = null;
});

class WebSoundDevice final : public platform::SoundOutput {
public:
    WebSoundDevice(Fill fill, int frames) : fill(std::move(fill)), buffer(2 * static_cast<std::size_t>(frames)) {}
    ~WebSoundDevice() override { webCloseSound(); }
    WebSoundDevice(const WebSoundDevice&) = delete;
    WebSoundDevice& operator=(const WebSoundDevice&) = delete;

    std::int16_t* pull(std::size_t frames)
    {
        buffer.resize(2 * frames);
        fill(buffer.data(), frames);
        return buffer.data();
    }

private:
    Fill fill;
    std::vector<std::int16_t> buffer;
};

} // namespace

extern "C" EMSCRIPTEN_KEEPALIVE std::int16_t* webSoundFill(void* device, int frames)
{
    return static_cast<WebSoundDevice*>(device)->pull(static_cast<std::size_t>(frames));
}

namespace platform {

std::unique_ptr<SoundOutput> openSoundDevice(int rate, SoundOutput::Fill fill, std::string& error)
{
    auto device = std::make_unique<WebSoundDevice>(std::move(fill), bufferFrames(rate));
    if (webOpenSound(rate, bufferFrames(rate), device.get()) == 0) {
        error = "this browser has no Web Audio at " + std::to_string(rate) + " Hz";
        return nullptr;
    }
    return device;
}

} // namespace platform
