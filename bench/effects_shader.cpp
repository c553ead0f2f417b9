// Frames per second of the bundled example's shader scene (the farewell, with the aurora shader
// over the sky) at 1024 x 768 on this machine's GL, and what the shader costs on its own.
// Run from the repository's top folder, or name the example:
//   bench_effects_shader [EXAMPLE_FOLDER]   (default examples/glasswake)
//
// 1. The whole farewell scene as the player draws it (sky, aurora, stars, credits, scan lines),
//    on the music's offline clock in a hidden window, from 70080 ms to 73900 ms.
// 2. In the same window, on a stage of its own: a clear alone, the clear with the aurora shader
//    (blend add, the script's brightness), and a clear, a bitmap and a "screen" post-process
//    (the window copied each frame and inverted by a shader).
// Every frame ends with glFinish, so the times are the drawing's own.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchDemo.h"
#include "BenchFrames.h"
#include "demo/player/DemoSystem.h"
#include "effects/BitmapStandardEffect.h"
#include "effects/FramebufferClearEffect.h"
#include "effects/ShaderStandardEffect.h"
#include "effects/StandaloneStage.h"
#include "media/MusicPlayer.h"
#include "platform/IsolationHelper.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int Frames = 120;
constexpr std::uint32_t FrameMilliseconds = 16;
constexpr std::uint32_t SceneFrom = 70080;

void printRow(const char* name, double milliseconds)
{
    std::printf("%-46s %10.2f %10.1f\n", name, milliseconds, 1000.0 / milliseconds);
}

double sceneMilliseconds(DemoSystem& demo)
{
    return timeFrames(Frames, FrameMilliseconds, [&](std::uint32_t time) {
        demo.music().setOfflineTime(SceneFrom + time);
        demo.renderFrame();
    });
}

double effectsMilliseconds(const std::vector<Effect*>& effects)
{
    return timeFrames(Frames, FrameMilliseconds, [&](std::uint32_t time) {
        for (Effect* effect : effects) {
            effect->render(SceneFrom + time);
        }
    });
}

std::unique_ptr<ShaderStandardEffect> shaderOf(StandaloneStage& stage, ShaderSettings settings, const std::string& text)
{
    auto shader = std::make_unique<ShaderStandardEffect>(EffectHeader{&stage, "shader", 0, 1000000, 2},
                                                         std::move(settings));
    const std::string error = shader->useSource(text);
    if (!error.empty()) {
        throw std::runtime_error(error);
    }
    return shader;
}

// Part 2, in the window the demo made.
void timeShadersAlone(const std::string& aurora)
{
    StandaloneStage stage;
    Texture picture("checker", "checker.png");
    std::vector<std::uint8_t> texels;
    for (int texel = 0; texel < 64 * 64; ++texel) {
        const bool light = ((texel % 64) / 8 + (texel / 64) / 8) % 2 == 0;
        texels.insert(texels.end(), {static_cast<std::uint8_t>(light ? 230 : 30), 90, 40, 255});
    }
    picture.upload(rgbaPicture(64, std::move(texels)));
    FramebufferClearEffect clear({&stage, "clear", 0, 1000000, 0}, true, false, true, Color(0.0f, 0.0f, 0.0f, 1.0f), 0,
                                 1.0f);
    BitmapStandardEffect bitmap({&stage, "bitmap", 0, 1000000, 1}, &picture, Param::constant(0.0f),
                                Param::constant(0.0f), Param::constant(-5.0f), Param::constant(2.0f),
                                Param::constant(2.0f), Param::constant(0.0f), Param::constant(0.0f),
                                Param::constant(15.0f), Param::constant(1.0f));
    ShaderSettings lights;
    lights.file = "aurora.glsl";
    lights.blend = ShaderBlend::Add;
    lights.uniforms = {{"intensity", {Param::constant(1.0f)}, 0}};
    auto auroraShader = shaderOf(stage, lights, aurora);
    ShaderSettings invert;
    invert.file = "invert.glsl";
    invert.channels[0].screen = true;
    auto invertShader = shaderOf(stage, invert,
                                 "in vec2 uv;\nvoid main() { gl_FragColor = vec4(1.0 - texture(iChannel0, uv).rgb, 1.0); }\n");
    printRow("clear only", effectsMilliseconds({&clear}));
    printRow("clear + aurora shader", effectsMilliseconds({&clear, auroraShader.get()}));
    printRow("clear + bitmap", effectsMilliseconds({&clear, &bitmap}));
    printRow("clear + bitmap + \"screen\" inverted by a shader", effectsMilliseconds({&clear, &bitmap, invertShader.get()}));
}

} // namespace

int main(int argc, char** argv)
{
    platform::startIsolationHelper();
    const fs::path example = fs::absolute(argc > 1 ? argv[1] : "examples/glasswake");
    if (!fs::is_regular_file(example / "script.txt")) {
        std::fprintf(stderr, "no script.txt in %s; run from the repository's top folder\n", example.c_str());
        return 1;
    }
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    const std::string aurora = readText(example / "data/shaders/aurora.glsl");
    const fs::path previous = fs::current_path();
    fs::current_path(example);
    int result = 0;
    try {
        const std::unique_ptr<DemoSystem> running = playOnOfflineClock(false);
        DemoSystem& demo = *running;
        std::printf("%d x %d, %d frames per row\n", demo.window().width, demo.window().height, Frames);
        std::printf("%-46s %10s %10s\n", "frame", "ms/frame", "frames/s");
        printRow("glasswake farewell scene (with the aurora)", sceneMilliseconds(demo));
        timeShadersAlone(aurora);
        demo.shutdown();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_effects_shader: %s\n", error.what());
        result = 1;
    }
    fs::current_path(previous);
    return result;
}
