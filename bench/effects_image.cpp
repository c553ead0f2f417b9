// Milliseconds per frame of each image effect at 1024 x 768 on this machine's GL, next to a frame
// that only clears, all in one run. Every effect frame also draws one textured bitmap first, so the
// offscreen effects have a picture to work on; that frame is listed too.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "BenchFrames.h"
#include "effects/StandaloneStage.h"
#include "effects/BitmapBlurEffect.h"
#include "effects/BitmapStandardEffect.h"
#include "effects/BlurMotionEffect.h"
#include "effects/BlurRadialEffect.h"
#include "effects/BlurStandardEffect.h"
#include "effects/DistortionPixelizeEffect.h"
#include "effects/DistortionStandardEffect.h"
#include "effects/DistortionWaterEffect.h"
#include "effects/FadeCrossfadeEffect.h"
#include "effects/FadeStandardEffect.h"
#include "effects/FramebufferClearEffect.h"
#include "media/GLWindow.h"
#include "media/Texture.h"
#include "platform/GLSurface.h"

namespace {

// Width and Height size both the hidden window and the stage. Each row draws Frames frames
// stepping FrameMilliseconds of demo time, 100 × 16 = 1600 ms in all, after the one unmeasured
// warm-up frame that timeFrames adds.
constexpr int Width = 1024;
constexpr int Height = 768;
constexpr int Frames = 100;
constexpr std::uint32_t FrameMilliseconds = 16;

// A 256 x 256 checkerboard of two colours.
DecodedPicture checkerPicture()
{
    // Tiles are 32 texels on a side, so the 256-texel picture holds 256 / 32 = 8 tiles each way.
    constexpr int size = 256;
    std::vector<std::uint8_t> texels;
    // 256 × 256 texels × 4 bytes = 262144 bytes are reserved up front, so the inserts below never
    // reallocate.
    texels.reserve(size * size * 4);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // A texel is light when its tile column plus tile row is even. For x = 40, y = 10 that
            // is 1 + 0 = 1, odd, so the texel is dark (30, 90, 200, 255). A light texel is (230,
            // 90, 40, 255); every texel is opaque.
            const bool light = ((x / 32) + (y / 32)) % 2 == 0;
            texels.insert(texels.end(), {static_cast<std::uint8_t>(light ? 230 : 30), 90,
                                         static_cast<std::uint8_t>(light ? 40 : 200), 255});
        }
    }
    return rgbaPicture(size, std::move(texels));
}

// Shortens the long Param lists of the constructors below; every parameter here stays fixed over
// time.
Param constant(float value)
{
    return Param::constant(value);
}

// Wall time per frame of the effects in timeline order (prepare all, render all, finish all).
double millisecondsPerFrame(const std::vector<Effect*>& effects)
{
    // Every effect is prepared before any renders, and every one renders before any finishes. An
    // effect listed twice, such as bitmap in the crossfade row, gets each of the three calls twice
    // per frame.
    return timeFrames(Frames, FrameMilliseconds, [&](std::uint32_t time) {
        for (Effect* effect : effects) {
            effect->prepare(time);
        }
        for (Effect* effect : effects) {
            effect->render(time);
        }
        for (Effect* effect : effects) {
            effect->finish(time);
        }
    });
}

} // namespace

int main()
{
    // Null means no GL context could be had; openBenchWindow has already said why on stderr.
    const auto surface = openBenchWindow("bench_effects_image", Width, Height);
    if (!surface) {
        return 1;
    }

    // Every effect below belongs to this one stage. Its size matches the window, so the effects
    // work at 1024 × 768.
    StandaloneStage stage;
    stage.size.width = Width;
    stage.size.height = Height;
    StandaloneStage* owner = &stage;

    // One upload serves both bitmap and bitmapBlur.
    Texture picture("checker", "checker.png");
    picture.upload(checkerPicture());

    // The effects are built once and reused by every row that lists them, so any state they keep
    // between frames carries over from one row into the next.
    FramebufferClearEffect clear({owner, "clear", 0, 1000000, 0}, true, false, true, Color(0.0f, 0.0f, 0.0f, 1.0f), 0,
                                 1.0f);
    BitmapStandardEffect bitmap({owner, "bitmap", 0, 1000000, 1}, &picture, constant(0.0f), constant(0.0f),
                                constant(-5.0f), constant(2.0f), constant(2.0f), constant(0.0f), constant(0.0f),
                                constant(15.0f), constant(1.0f));
    FadeStandardEffect fade({owner, "fade", 0, 1000000, 2}, Color(0.0f, 0.0f, 0.0f, 1.0f), constant(0.5f));
    FadeCrossfadeEffect crossfade({owner, "crossfade", 0, 1000000, 2}, 512, 512, constant(0.5f));
    BitmapBlurEffect bitmapBlur({owner, "bitmapBlur", 0, 1000000, 2}, &picture, constant(0.0f), constant(0.0f),
                                constant(-5.0f), constant(1.0f), constant(1.0f), constant(0.0f), constant(0.0f),
                                constant(0.0f), constant(1.0f), constant(10.0f), constant(0.1f), constant(0.1f));
    BlurStandardEffect blurStandard({owner, "blurStandard", 0, 1000000, 2}, 512, 512, constant(3.0f), constant(4.0f));
    BlurRadialEffect blurRadial({owner, "blurRadial", 0, 1000000, 2}, 256, 256, constant(20.0f));
    BlurMotionEffect blurMotion({owner, "blurMotion", 0, 1000000, 2}, 512, 512, constant(100.0f), 0.6f);
    DistortionPixelizeEffect pixelize({owner, "pixelize", 0, 1000000, 2}, 512, 512, 64, 48);
    DistortionStandardEffect distortion({owner, "distortion", 0, 1000000, 2}, 512, 512, 16, 12, constant(200.0f),
                                        4.0f / 3.0f, constant(0.1f), constant(0.05f), constant(0.05f));
    DistortionWaterEffect water({owner, "water", 0, 1000000, 2}, 512, 512, 32, 24, constant(3.0f), constant(0.08f),
                                constant(0.05f), constant(50.0f), 4.0f / 3.0f);

    struct Row {
        const char* name;
        std::vector<Effect*> effects;
    };
    // Each row after the first starts with clear and bitmap. Subtracting the second row's time
    // therefore leaves roughly what the added effect costs.
    const Row rows[] = {
        {"clear only", {&clear}},
        {"clear + bitmap (base of the rows below)", {&clear, &bitmap}},
        {"fade_standard", {&clear, &bitmap, &fade}},
        {"fade_crossfade 512", {&clear, &bitmap, &crossfade, &bitmap}},
        {"bitmap_standard (second one)", {&clear, &bitmap, &bitmap}},
        {"bitmap_blur times 10", {&clear, &bitmap, &bitmapBlur}},
        {"blur_standard 512, times 3", {&clear, &bitmap, &blurStandard}},
        {"blur_radial 256, times 20", {&clear, &bitmap, &blurRadial}},
        {"blur_motion 512", {&clear, &bitmap, &blurMotion}},
        {"distortion_pixelize 512, 64 x 48", {&clear, &bitmap, &pixelize}},
        {"distortion_standard 512, 16 x 12", {&clear, &bitmap, &distortion}},
        {"distortion_water 512, 32 x 24", {&clear, &bitmap, &water}},
    };
    std::printf("%d x %d, %d frames per row\n", Width, Height, Frames);
    std::printf("%-42s %10s %10s\n", "frame", "ms/frame", "x clear");
    double clearOnly = 0.0;
    for (const Row& row : rows) {
        const double ms = millisecondsPerFrame(row.effects);
        // The first row, clear only, sets the baseline and prints a ratio of 1.00. For example, a
        // 0.2 ms clear and a 1.0 ms row print "x clear" as 5.00.
        if (clearOnly == 0.0) {
            clearOnly = ms;
        }
        std::printf("%-42s %10.3f %10.2f\n", row.name, ms, ms / clearOnly);
    }
    return 0;
}
