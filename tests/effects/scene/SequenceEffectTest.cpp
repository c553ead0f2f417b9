/*
 * Tests a flip-book effect that shows one library texture per 100 ms period and cycles through its
 * frame names. The fixture fills the library with three 2×2 single-colour textures. renderCentre
 * clears colour and depth before each render and samples the centre pixel, so each check sees one
 * render alone. Between calls to timeJumped the effect advances at most one image per render, so
 * the tests render times in increasing order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effects/EffectFixture.h"
#include "effects/scene/RendererProbes.h"
#include "effects/scene/SequenceEffect.h"
#include "media/Texture.h"
#include "render/Renderer.h"

namespace {

using renderer_probes::renderer;
using render::Capability;

// Three single-colour textures in the library, named after their colours.
class SequenceTest : public EffectTest {
protected:
    SequenceTest()
    {
        addTexture("red", Red);
        addTexture("green", Green);
        addTexture("blue", Blue);
    }

    // Each of the four texels gets the colour's three channels and an alpha of 255, giving 16
    // bytes for a 2×2 texture.
    void addTexture(const std::string& name, const Rgb& colour)
    {
        Texture* texture = stage.textures.insert(name, std::make_unique<Texture>(name, name + ".png"));
        std::vector<std::uint8_t> texels;
        for (int i = 0; i < 4; ++i) {
            for (int channel = 0; channel < 3; ++channel) {
                texels.push_back(static_cast<std::uint8_t>(colour[channel]));
            }
            texels.push_back(255);
        }
        giveTexels(*texture, 2, 2, texels);
    }

    // Only the frames and alpha vary between tests; the constant 100 before the frames sets the
    // 100 ms period that the tests' times assume.
    std::unique_ptr<SequenceEffect> makeSequence(std::vector<std::string> frames, float alpha = 1.0f)
    {
        const Param zero = Param::constant(0.0f);
        const Param one = Param::constant(1.0f);
        return std::make_unique<SequenceEffect>(EffectHeader{&stage, "flipbook", 0, 100000, 0}, zero, zero, zero, one,
                                                one, zero, zero, zero, Param::constant(alpha), Param::constant(100.0f),
                                                std::move(frames));
    }

    Rgb renderCentre(SequenceEffect& sequence, std::uint32_t time)
    {
        // Depth is cleared to the far value so that depthLeftClearAtCentre can detect any nearer
        // depth the render writes.
        renderer().clearDepth(1.0f);
        renderer_probes::clearFrame(render::ClearColor | render::ClearDepth);
        sequence.render(time);
        return centre();
    }

    // True when an opaque red square far behind the flip-book's quad shows at the centre with
    // the depth test on: nothing nearer was written to the depth buffer there.
    bool depthLeftClearAtCentre()
    {
        // Texturing and blending are switched off and the model-view is reset, so the probe is
        // plain opaque red at z = -50 whatever state the render left.
        renderer().matrixMode(render::MatrixMode::ModelView);
        renderer().loadIdentity();
        renderer().disable(Capability::Texture2D);
        renderer().disable(Capability::Blend);
        renderer().enable(Capability::DepthTest);
        renderer().depthFunc(render::DepthFunction::Less);
        renderer().color(1.0f, 0.0f, 0.0f, 1.0f);
        constexpr float side = 5.0f;
        constexpr float depth = -50.0f;
        renderer().begin(render::Primitive::Quads);
        renderer().vertex(-side, -side, depth);
        renderer().vertex(side, -side, depth);
        renderer().vertex(side, side, depth);
        renderer().vertex(-side, side, depth);
        renderer().end();
        return near(centre(), Red);
    }
};

// Trace: 60 is still in period 0; 230 is period 2, blue; 310 wraps to red. From 310 to 1005 seven
// periods pass, yet the single step gives green.
TEST_F(SequenceTest, StepsOneImagePerPeriodAndWraps)
{
    auto sequence = makeSequence({"red", "green", "blue"});
    const struct {
        std::uint32_t time;
        Rgb shown;
    } renders[] = {
        {0, Red}, {60, Red}, {100, Green}, {180, Green}, {230, Blue}, {310, Red},
        // Many periods at once still advance one image.
        {1005, Green},
    };
    for (const auto& render : renders) {
        EXPECT_TRUE(near(renderCentre(*sequence, render.time), render.shown)) << "at " << render.time;
    }
}

// Each jump takes the image from the new time's period, forwards or back: 250 is period 2, blue,
// and the plain render at 310 then steps once to red.
TEST_F(SequenceTest, AfterAJumpShowsTheImageOfTheNewTimeThenStepsOn)
{
    auto sequence = makeSequence({"red", "green", "blue"});
    // Periods of 100 ms from 0: red, green, blue, red, ...; 600000 ms is period 6000.
    const struct {
        bool jump;
        std::uint32_t time;
        Rgb shown;
    } renders[] = {
        {false, 0, Red},       {true, 250, Blue},   {false, 310, Red},   {true, 120, Green},
        {true, 600050, Red},   {false, 600120, Green}, {true, 40, Red},
    };
    for (const auto& render : renders) {
        if (render.jump) {
            sequence->timeJumped(render.time);
        }
        EXPECT_TRUE(near(renderCentre(*sequence, render.time), render.shown)) << "at " << render.time;
    }
}

TEST_F(SequenceTest, OneFrameIsAlwaysShown)
{
    auto sequence = makeSequence({"blue"});
    for (std::uint32_t time : {0u, 100u, 250u, 370u}) {
        EXPECT_TRUE(near(renderCentre(*sequence, time), Blue)) << "at " << time;
    }
}

// A name not in the library draws nothing but keeps its slot: 140 shows black, and 230 wraps back
// to red.
TEST_F(SequenceTest, UnknownOrMissingFramesDrawNothing)
{
    auto sequence = makeSequence({"red", "nowhere"});
    EXPECT_TRUE(near(renderCentre(*sequence, 50), Red));
    EXPECT_TRUE(near(renderCentre(*sequence, 140), Black));
    EXPECT_TRUE(near(renderCentre(*sequence, 230), Red));

    auto empty = makeSequence({});
    EXPECT_TRUE(near(renderCentre(*empty, 50), Black));
    EXPECT_TRUE(near(renderCentre(*empty, 140), Black));
}

// Over the black clear, alpha 0.25 keeps a quarter of the green, and alpha 0 leaves the clear
// colour.
TEST_F(SequenceTest, BlendsByAlphaAndNeverWritesDepth)
{
    auto faint = makeSequence({"green"}, 0.25f);
    EXPECT_TRUE(near(renderCentre(*faint, 0), mix(Green, Black, 0.25)));
    EXPECT_FALSE(enabled(Capability::Texture2D));
    EXPECT_FALSE(enabled(Capability::Blend));
    EXPECT_TRUE(enabled(Capability::DepthTest));
    EXPECT_TRUE(depthLeftClearAtCentre());

    auto invisible = makeSequence({"green"}, 0.0f);
    EXPECT_TRUE(near(renderCentre(*invisible, 0), Black));
}

} // namespace
