// Frames must not allocate: every operator new in this test program is counted.
#include "EffectFixture.h"

#include <atomic>
#include <cstdlib>
#include <new>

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
#include "effects/ScissorEffect.h"
#include "effects/StencilStatusEffect.h"
#include "effects/ViewportEffect.h"

namespace {

// Counts every call that goes through the replaced operator new forms below; it is atomic because
// any thread in the test program may allocate.
std::atomic<long> allocations{0};

// A zero size is raised to 1 so that malloc cannot return null for a request that succeeded, which
// allocateOrThrow would take as a failure.
void* allocate(std::size_t size) noexcept
{
    ++allocations;
    return std::malloc(size == 0 ? 1 : size);
}

// The throwing forms of new must throw bad_alloc rather than return null when malloc fails.
void* allocateOrThrow(std::size_t size)
{
    if (void* memory = allocate(size)) {
        return memory;
    }
    throw std::bad_alloc();
}

} // namespace

// Every plain form is replaced, so that whatever one allocates, another frees consistently.
void* operator new(std::size_t size)
{
    return allocateOrThrow(size);
}
void* operator new[](std::size_t size)
{
    return allocateOrThrow(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate(size);
}
// Every delete frees with std::free, matching the malloc behind each replaced new; the sized forms
// ignore the size they are given.
void operator delete(void* memory) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory) noexcept
{
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept
{
    std::free(memory);
}
void operator delete(void* memory, const std::nothrow_t&) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory, const std::nothrow_t&) noexcept
{
    std::free(memory);
}

namespace {

using RenderAllocation = EffectTest;

TEST_F(RenderAllocation, NoEffectAllocatesWhileFramesRun)
{
    // A 1 x 1 white image gives the bitmap effects texels to draw.
    Texture image("image", "image.png");
    giveTexels(image, 1, 1, {255, 255, 255, 255});
    // The curve runs from 0 to 1 over the effects' whole 0 to 1000 span, so the parameters driven
    // by it change from frame to frame.
    const Param curve = linear({0, 0.0f}, {1000, 1.0f});
    const Param one = Param::constant(1.0f);
    const Param interval = Param::constant(50.0f);

    FramebufferClearEffect clear({&stage, "clear", 0, 1000, 0}, true, false, true, Color(), 0, 1.0f);
    ViewportEffect viewport({&stage, "viewport", 0, 1000, 1}, 64, 48);
    ScissorEffect scissor({&stage, "scissor", 0, 1000, 1}, Param::constant(0.0f), Param::constant(0.0f),
                          Param::constant(64.0f), Param::constant(48.0f));
    StencilStatusEffect stencil({&stage, "stencil", 0, 1000, 1}, false);
    FadeStandardEffect fade({&stage, "fade", 0, 1000, 1}, Color(), curve);
    FadeCrossfadeEffect crossfade({&stage, "crossfade", 0, 1000, 1}, 16, 16, curve);
    BitmapStandardEffect bitmap({&stage, "bitmap", 0, 1000, 1}, &image, curve, curve, Param::constant(-5.0f), one, one,
                                curve, curve, curve, one);
    BitmapBlurEffect bitmapBlur({&stage, "bitmapBlur", 0, 1000, 1}, &image, curve, curve, Param::constant(-5.0f), one,
                                one, curve, curve, curve, one, Param::constant(3.0f), curve, curve);
    BlurStandardEffect blurStandard({&stage, "blurStandard", 0, 1000, 1}, 16, 16, Param::constant(2.0f), curve);
    BlurRadialEffect blurRadial({&stage, "blurRadial", 0, 1000, 1}, 16, 16, Param::constant(5.0f));
    BlurMotionEffect blurMotion({&stage, "blurMotion", 0, 1000, 1}, 16, 16, interval, 0.5f);
    DistortionPixelizeEffect pixelize({&stage, "pixelize", 0, 1000, 1}, 16, 16, 8, 6);
    DistortionStandardEffect distortion({&stage, "distortion", 0, 1000, 1}, 16, 16, 6, 6, interval, 1.3f, curve, curve,
                                        curve);
    DistortionWaterEffect water({&stage, "water", 0, 1000, 1}, 16, 16, 6, 6, Param::constant(3.0f), curve, curve,
                                interval, 1.3f);
    // Every effect goes through the same frames, and the name from each header labels any failure.
    Effect* const effects[] = {&clear,        &viewport,   &scissor,  &stencil,    &fade,       &crossfade,
                               &bitmap,       &bitmapBlur, &blurStandard, &blurRadial, &blurMotion, &pixelize,
                               &distortion,   &water};

    // The GL driver compiles code for every new state it meets, allocating as it goes: a first
    // round of frames lets it, the second round is counted. Several intervals pass in each, so
    // the once-per-interval work runs too.
    const auto frames = [](Effect* effect) {
        // There are eleven frames, from 0 to 300 in steps of 30, each run as prepare, render,
        // finish. With the interval of 50 given to several effects, six intervals pass.
        for (std::uint32_t time = 0; time <= 300; time += 30) {
            effect->prepare(time);
            effect->render(time);
            effect->finish(time);
        }
    };
    for (Effect* effect : effects) {
        frames(effect);
    }
    for (Effect* effect : effects) {
        // Only the second round is counted, one effect at a time, so a failure names the effect
        // that allocated.
        const long before = allocations.load();
        frames(effect);
        EXPECT_EQ(allocations.load() - before, 0) << effect->name;
    }
}

} // namespace
