#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "effects/EffectFixture.h"
#include "effects/scene/ParticleExpansionEffect.h"
#include "effects/scene/RendererProbes.h"
#include "media/Texture.h"
#include "render/Renderer.h"

namespace {

using render::Capability;

using Particle = ParticleExpansionEffect::Particle;

struct FieldSums {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double speed = 0.0;
    double angle = 0.0;
};

// A few particles and the sums of every field over all of them, recorded from the player.
struct ParticleRecord {
    std::array<std::pair<std::size_t, Particle>, 4> samples;
    FieldSums sums;
};

FieldSums sumsOf(const ParticleExpansionEffect& effect)
{
    FieldSums sums;
    for (const Particle& particle : effect.particles) {
        sums.x += particle.x;
        sums.y += particle.y;
        sums.z += particle.z;
        sums.speed += particle.speed;
        sums.angle += particle.angle;
    }
    return sums;
}

template <typename Fields>
void expectNear(const Fields& got, const Fields& want, double tolerance)
{
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
    EXPECT_NEAR(got.speed, want.speed, tolerance);
    EXPECT_NEAR(got.angle, want.angle, tolerance);
}

void expectRecorded(const ParticleExpansionEffect& effect, const ParticleRecord& record, int steps)
{
    SCOPED_TRACE(testing::Message() << "after " << steps << " steps");
    for (const auto& [index, particle] : record.samples) {
        SCOPED_TRACE(testing::Message() << "particle " << index);
        expectNear(effect.particles[index], particle, 1e-3);
    }
    SCOPED_TRACE("sums over all particles");
    expectNear(sumsOf(effect), record.sums, 1e-2);
}

// From a fresh generator: as made, after the first step, and after 120 steps, enough for the
// fast particles to pass the viewer and respawn.
const ParticleRecord asMade = {
    {{{0, {3.64013672f, 1.90722656f, -511.356873f, 7.99438477f, 151.54541f}},
      {1, {2.64306641f, 3.53759766f, -484.251404f, 5.23010254f, 337.214355f}},
      {128, {-2.39599609f, -1.63476562f, -295.171936f, 2.41943359f, 223.571777f}},
      {255, {1.81787109f, -2.28027344f, -371.170776f, 3.68469238f, 317.131348f}}}},
    {72.9907227, -57.9731445, -98095.3895, 1273.10852, 45248.4888},
};
const ParticleRecord afterOneStep = {
    {{{0, {3.64013672f, 1.90722656f, -503.362488f, 7.99438477f, 152.54541f}},
      {1, {2.64306641f, 3.53759766f, -479.021301f, 5.23010254f, 338.214355f}},
      {128, {-2.39599609f, -1.63476562f, -292.752502f, 2.41943359f, 224.571777f}},
      {255, {1.81787109f, -2.28027344f, -367.486084f, 3.68469238f, 318.131348f}}}},
    {72.9907227, -57.9731445, -96822.2809, 1273.10852, 45504.4888},
};
const ParticleRecord after120Steps = {
    {{{0, {9.53375244f, 9.93536377f, -60.0687866f, 7.99438477f, 271.54541f}},
      {1, {-9.90820312f, 9.94262695f, -183.484558f, 5.23010254f, 457.214355f}},
      {128, {-2.39599609f, -1.63476562f, -4.83990479f, 2.41943359f, 343.571777f}},
      {255, {-9.76812744f, -9.68481445f, -63.6403809f, 3.68469238f, 437.131348f}}}},
    {-157.265625, -146.456177, -47380.4008, 1273.10852, 75968.4888},
};

class ParticleTest : public EffectTest {
protected:
    ParticleTest() : EffectTest(64, 64), sprite("sprite", "sprite.png")
    {
        // Opaque white sprite: the quads show up white on black.
        giveTexels(sprite, 2, 2, std::vector<std::uint8_t>(16, 255));
    }

    std::unique_ptr<ParticleExpansionEffect> makeEffect(Texture* texture, float interval = 100.0f)
    {
        return std::make_unique<ParticleExpansionEffect>(EffectHeader{&stage, "particles", 0, 100000, 0}, texture,
                                                         Param::constant(interval));
    }

    Texture sprite;
};

TEST_F(ParticleTest, StartsAndMovesAsTheGeneratorDictates)
{
    auto effect = makeEffect(&sprite);
    expectRecorded(*effect, asMade, 0);

    // The first render is a new period; others step only when the period changes.
    effect->render(0);
    expectRecorded(*effect, afterOneStep, 1);
    effect->render(50);
    expectRecorded(*effect, afterOneStep, 1);
    for (std::uint32_t time = 100; time < 12000; time += 50) {
        effect->render(time);
    }
    expectRecorded(*effect, after120Steps, 120);
}

TEST_F(ParticleTest, RespawnsOnlyParticlesBeyondTheViewer)
{
    auto effect = makeEffect(&sprite);
    auto& onViewer = effect->particles[0];
    onViewer = {1.0f, 2.0f, -5.0f, 5.0f, 30.0f};
    auto& past = effect->particles[1];
    past = {1.0f, 2.0f, -4.5f, 5.0f, 40.0f};

    effect->move();

    EXPECT_FLOAT_EQ(onViewer.z, 0.0f);
    EXPECT_FLOAT_EQ(onViewer.x, 1.0f);
    EXPECT_FLOAT_EQ(onViewer.angle, 31.0f);
    EXPECT_GE(past.z, -512.0f);
    EXPECT_LE(past.z, 255.0f);
    EXPECT_GE(std::fabs(past.x), 9.5f);
    EXPECT_LE(std::fabs(past.x), 10.0f);
    EXPECT_GE(std::fabs(past.y), 9.5f);
    EXPECT_LE(std::fabs(past.y), 10.0f);
    EXPECT_FLOAT_EQ(past.speed, 5.0f);
    EXPECT_FLOAT_EQ(past.angle, 41.0f);
}

TEST_F(ParticleTest, DrawsRotatedSpritesOverlaysAndRestoresTheState)
{
    auto effect = makeEffect(&sprite, 0.0f);
    // One sprite straight ahead, turned by 45 degrees; the others out of sight.
    for (auto& particle : effect->particles) {
        particle = {1000.0f, 1000.0f, -10.0f, 0.0f, 0.0f};
    }
    effect->particles[7] = {0.0f, 0.0f, -10.0f, 0.0f, 45.0f};
    renderer_probes::clearFrame(render::ClearColor | render::ClearDepth);

    effect->render(0);

    // At distance 10 one unit is 7.7 pixels. Turned by 45 degrees the square is a diamond whose
    // tips reach 10.9 pixels from the centre along the axes, while its sides pass 7.7 pixels
    // from it along the diagonals: unturned, the two probes would swap colours.
    EXPECT_TRUE(near(pixel(32, 32), White));
    EXPECT_TRUE(near(pixel(32 + 9, 32), White));
    EXPECT_TRUE(near(pixel(32 + 6, 32 + 6), Black));
    EXPECT_FALSE(enabled(Capability::Texture2D));
    EXPECT_FALSE(enabled(Capability::Blend));
    EXPECT_TRUE(enabled(Capability::DepthTest));
}

TEST_F(ParticleTest, WithoutATextureMovesButDrawsNothing)
{
    auto effect = makeEffect(nullptr);
    renderer_probes::clearFrame(render::ClearColor);

    effect->render(0);

    expectRecorded(*effect, afterOneStep, 1);
    const auto frame = context.readRgb();
    EXPECT_TRUE(std::all_of(frame.begin(), frame.end(), [](std::uint8_t value) { return value == 0; }));
}

} // namespace
