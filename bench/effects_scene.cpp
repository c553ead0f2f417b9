// Milliseconds per frame of each scene and generative effect at 1024 x 768 on this machine's GL,
// next to a frame that only clears, all in one run; and the CPU time of the metaballs' and the
// fire's simulation alone.
#include <lib3ds/file.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "BenchFrames.h"
#include "effects/StandaloneStage.h"
#include "effects/scene/Abstract01Effect.h"
#include "effects/scene/FireEffect.h"
#include "effects/scene/MetaballsEffect.h"
#include "effects/scene/ParticleExpansionEffect.h"
#include "effects/scene/SceneStandardEffect.h"
#include "effects/scene/SequenceEffect.h"
#include "effects/scene/TelevisionEffect.h"
#include "media/GLWindow.h"
#include "media/Model.h"
#include "media/Texture.h"
#include "platform/GLSurface.h"
#include "render/Renderer.h"

// The 3DS scene of the scene tests, written by the same code.
#include "../tests/effects/scene/SceneFixture.cpp"

namespace {

// Each round measures 60 frames of a case, plus the warm-up frame timeFrames adds.
constexpr int width = 1024;
constexpr int height = 768;
constexpr int frames = 60;
// 60 frames per second of demo time.
constexpr std::uint32_t frameMilliseconds = 16;

// Alpha is fixed at 200, so these pictures are not opaque. A size of 256 gives 65536 texels, which
// is 262144 bytes.
DecodedPicture solidPicture(int size, std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    std::vector<std::uint8_t> texels;
    for (int i = 0; i < size * size; ++i) {
        texels.insert(texels.end(), {red, green, blue, 200});
    }
    return rgbaPicture(size, std::move(texels));
}

void clearFrame()
{
    // Colour and depth are cleared every frame, so each scene draws into an empty depth buffer,
    // just as the clear-only case does.
    render::current().clear(render::ClearColor | render::ClearDepth);
}

// Wall time per frame of a clear and the effect's render; the unmeasured first frame compiles
// the scene's display lists.
double millisecondsPerFrame(Effect* effect)
{
    return timeFrames(frames, frameMilliseconds, [&](std::uint32_t time) {
        clearFrame();
        // A null effect measures the clear alone; that is the "clear only" case.
        if (effect != nullptr) {
            effect->render(time);
        }
    });
}

// Process CPU time per call of work, in milliseconds.
double cpuMilliseconds(int calls, const std::function<void(int)>& work)
{
    // std::clock counts the process's processor time rather than wall time, so time spent waiting
    // is left out. For example, 200 calls that use 0.5 s of processor time give 2.5 ms per call.
    const std::clock_t start = std::clock();
    for (int i = 0; i < calls; ++i) {
        work(i);
    }
    return 1000.0 * static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC / calls;
}

} // namespace

int main()
{
    const auto window = openBenchWindow("bench_effects_scene", width, height);
    if (!window) {
        return 1;
    }

    StandaloneStage stage;
    stage.size.width = width;
    stage.size.height = height;

    // The 3DS fixture goes into a temporary folder, which is removed once every case has run.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "bench-effects-scene";
    std::filesystem::create_directories(folder);
    const std::string scenePath = (folder / "scene.3ds").string();
    if (!scene_fixture::write(scenePath)) {
        std::fprintf(stderr, "cannot write %s\n", scenePath.c_str());
        return 1;
    }
    // The skin texture is inserted and uploaded before model->load, which is handed
    // stage.textures. The particle_expansion case also draws with it.
    Texture* skin = stage.textures.insert("skin", std::make_unique<Texture>("skin", "data/scene\\skin.png"));
    skin->upload(solidPicture(256, 128, 255, 64));
    Model* model = stage.models.insert("scene", std::make_unique<Model>("scene", scenePath, "data/scene"));
    if (!model->load(stage.textures)) {
        return 1;
    }
    // The first letter of each name picks its full channel: red gives (255, 0, 0), green (0, 255,
    // 0) and blue (0, 0, 255). The sequence case names these three textures.
    const char* frameNames[] = {"red", "green", "blue"};
    for (const char* name : frameNames) {
        Texture* texture = stage.textures.insert(name, std::make_unique<Texture>(name, name));
        texture->upload(solidPicture(256, name[0] == 'r' ? 255 : 0, name[0] == 'g' ? 255 : 0,
                                     name[0] == 'b' ? 255 : 0));
    }

    const Param zero = Param::constant(0.0f);
    const Param one = Param::constant(1.0f);
    const Param interval = Param::constant(40.0f);
    struct Case {
        const char* label;
        std::unique_ptr<Effect> effect;
    };
    // Each case owns its effect through unique_ptr. Every effect shares the one stage and the same
    // model, textures and constant Params.
    Case cases[] = {
        {"clear only", nullptr},
        {"scene_standard (lit)",
         std::make_unique<SceneStandardEffect>(EffectHeader{&stage, "", 0, 1000000, 0}, model, true, false, Color{})},
        {"scene_standard (wireframe)",
         std::make_unique<SceneStandardEffect>(EffectHeader{&stage, "", 0, 1000000, 0}, model, false, true, Color{})},
        {"metaballs", std::make_unique<MetaballsEffect>(EffectHeader{&stage, "", 0, 1000000, 0})},
        {"fire", std::make_unique<FireEffect>(EffectHeader{&stage, "", 0, 1000000, 0}, interval)},
        {"particle_expansion",
         std::make_unique<ParticleExpansionEffect>(EffectHeader{&stage, "", 0, 1000000, 0}, skin, interval)},
        {"television",
         std::make_unique<TelevisionEffect>(EffectHeader{&stage, "", 0, 1000000, 0}, Param::constant(0.5f))},
        {"sequence",
         std::make_unique<SequenceEffect>(EffectHeader{&stage, "", 0, 1000000, 0}, zero, zero, zero, one, one, zero,
                                          zero, zero, one, interval, std::vector<std::string>{"red", "green", "blue"})},
        {"abstract01", std::make_unique<Abstract01Effect>(EffectHeader{&stage, "", 0, 1000000, 0}, interval)},
    };
    // Rounds over all cases, so that a burst of load on the shared machine does not fall on
    // one case alone; the median round counts.
    constexpr int rounds = 5;
    // timings[i] collects one per-frame time for case i from each round.
    std::vector<std::vector<double>> timings(std::size(cases));
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            // Cases are timed in turn inside each round. Each gets one measurement per round,
            // spread across the whole run.
            timings[i].push_back(millisecondsPerFrame(cases[i].effect.get()));
        }
    }
    std::printf("%d x %d, wall time per frame with the GL finished, median of %d rounds of %d frames\n", width, height,
                rounds, frames);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // After sorting the five values, index rounds / 2 = 2 is the middle one.
        std::sort(timings[i].begin(), timings[i].end());
        std::printf("  %-28s %8.3f ms\n", cases[i].label, timings[i][rounds / 2]);
    }

    constexpr int simulations = 200;
    // These are fresh instances, not the ones timed above, so their simulation starts from
    // construction.
    MetaballsEffect balls({&stage, "", 0, 1000000, 0});
    // Demo time advances 16 ms per call, so the 200 calls cover 0 to 3184 ms.
    const double ballsCpu = cpuMilliseconds(simulations, [&](int i) {
        balls.simulate(static_cast<std::uint32_t>(i) * frameMilliseconds);
    });
    FireEffect fire({&stage, "", 0, 1000000, 0}, interval);
    // The fire is stepped without any time argument, once per call.
    const double fireCpu = cpuMilliseconds(simulations, [&](int) { fire.step(); });
    std::printf("simulation alone, CPU time per call over %d calls\n", simulations);
    // triangleCount is what the last simulate call left behind.
    std::printf("  %-28s %8.4f ms (%zu triangles in the last)\n", "metaballs field + surface", ballsCpu,
                balls.triangleCount);
    std::printf("  %-28s %8.4f ms\n", "fire step", fireCpu);

    // This removes scene.3ds and its folder once the timings are printed.
    std::filesystem::remove_all(folder);
    return 0;
}
