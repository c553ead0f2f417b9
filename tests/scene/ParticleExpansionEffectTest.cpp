#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "effects/EffectFixture.h"
#include "effects/scene/ParticleExpansionEffect.h"
#include "media/Texture.h"
#include "scene/DemoRandom.h"

namespace {

constexpr int count = ParticleExpansionEffect::maxParticles;

// The particles as the player should move them, from its own copy of the generator.
class ExpectedParticles {
public:
    struct Particle {
        double x, y, z, speed, angle;
    };

    ExpectedParticles()
    {
        for (Particle& p : particles) {
            p.z = pick(128.5, -512.0, -255.0);
            p.y = pick(4.0, -5.0, 5.0);
            p.x = pick(4.0, -5.0, 5.0);
            p.speed = pick(5.0, 0.0, 10.0);
            for (int unused = 0; unused < 4; ++unused) {
                random.next();
            }
            p.angle = pick(180.0, 0.0, 360.0);
        }
    }

    void step()
    {
        for (Particle& p : particles) {
            p.z += p.speed;
            p.angle += 1.0;
            if (p.z > 0.0) {
                p.z = pick(383.5, -512.0, 255.0);
                p.y = pick(0.5, -10.0, 10.0);
                p.x = pick(0.5, -10.0, 10.0);
            }
        }
    }

    std::array<Particle, count> particles{};

private:
    double pick(double range, double oddBase, double evenBase)
    {
        const double r = (random.next() % 8192) * range / 8192.0;
        return random.next() % 2 == 1 ? r + oddBase : evenBase - r;
    }

    ExpectedRandom random;
};

void expectSame(const ParticleExpansionEffect& effect, const ExpectedParticles& expected, int steps)
{
    for (int i = 0; i < count; ++i) {
        const auto& got = effect.particles[static_cast<std::size_t>(i)];
        const auto& want = expected.particles[static_cast<std::size_t>(i)];
        ASSERT_NEAR(got.x, want.x, 1e-3) << "particle " << i << " after " << steps << " steps";
        ASSERT_NEAR(got.y, want.y, 1e-3) << "particle " << i << " after " << steps << " steps";
        ASSERT_NEAR(got.z, want.z, 1e-3) << "particle " << i << " after " << steps << " steps";
        ASSERT_NEAR(got.speed, want.speed, 1e-3) << "particle " << i;
        ASSERT_NEAR(got.angle, want.angle, 1e-3) << "particle " << i << " after " << steps << " steps";
    }
}

class ParticleTest : public EffectTest {
protected:
    ParticleTest() : EffectTest(64, 64), sprite("sprite", "sprite.png")
    {
        // Opaque white sprite: the quads show up white on black.
        giveTexels(sprite, 2, 2, std::vector<std::uint8_t>(16, 255));
    }

    std::unique_ptr<ParticleExpansionEffect> makeEffect(Texture* texture, float interval = 100.0f)
    {
        return std::make_unique<ParticleExpansionEffect>(&demo, "particles", 0, 100000, 0, texture,
                                                         Param::constant(interval));
    }

    Texture sprite;
};

TEST_F(ParticleTest, StartsAndMovesAsTheGeneratorDictates)
{
    auto effect = makeEffect(&sprite);
    ExpectedParticles expected;
    expectSame(*effect, expected, 0);

    // The first render is a new period; others step only when the period changes. Enough steps
    // for the fast particles to pass the viewer and respawn.
    int steps = 0;
    for (std::uint32_t time = 0; time < 12000; time += 50) {
        if (time % 100 == 0) {
            expected.step();
            ++steps;
        }
        effect->render(time);
    }
    expectSame(*effect, expected, steps);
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
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    effect->render(0);

    // At distance 10 one unit is 7.7 pixels. Turned by 45 degrees the square is a diamond whose
    // tips reach 10.9 pixels from the centre along the axes, while its sides pass 7.7 pixels
    // from it along the diagonals: unturned, the two probes would swap colours.
    EXPECT_TRUE(near(pixel(32, 32), White));
    EXPECT_TRUE(near(pixel(32 + 9, 32), White));
    EXPECT_TRUE(near(pixel(32 + 6, 32 + 6), Black));
    EXPECT_FALSE(enabled(GL_TEXTURE_2D));
    EXPECT_FALSE(enabled(GL_BLEND));
    EXPECT_TRUE(enabled(GL_DEPTH_TEST));
}

TEST_F(ParticleTest, WithoutATextureMovesButDrawsNothing)
{
    auto effect = makeEffect(nullptr);
    ExpectedParticles expected;
    expected.step();
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);

    effect->render(0);

    expectSame(*effect, expected, 1);
    const auto frame = context.readRgb();
    EXPECT_TRUE(std::all_of(frame.begin(), frame.end(), [](std::uint8_t value) { return value == 0; }));
}

} // namespace
