/*
 * Checks that Abstract01Effect, rendered at the start, middle and end of its span, leaves both the
 * framebuffer and the renderer state as it found them. Before rendering, the test paints two
 * coloured rectangles and sets an unusual blend, depth, colour and matrix state. StateSnapshot
 * records matrices, current colour, viewport, wireframe, blend factors and a list of on/off flags,
 * and its defaulted == compares two snapshots member by member.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "effects/EffectFixture.h"
#include "effects/scene/Abstract01Effect.h"
#include "effects/scene/RendererProbes.h"
#include "render/Renderer.h"

namespace {

using renderer_probes::renderer;
using render::Capability;

// The parts of the renderer's state that the other effects change.
struct StateSnapshot {
    render::Matrix modelview{};
    render::Matrix projection{};
    std::array<float, 4> colour{};
    std::array<int, 4> viewport{};
    bool wireframe = false;
    bool onModelView = false;
    render::BlendFactor blendSource{};
    render::BlendFactor blendDestination{};
    std::vector<bool> capabilities;

    static StateSnapshot take()
    {
        StateSnapshot snapshot;
        // Before the rest: probing the matrix mode pushes and pops a matrix.
        snapshot.onModelView = renderer_probes::matrixCallsActOnModelView();
        snapshot.modelview = renderer().modelView();
        snapshot.projection = renderer().projection();
        const render::DrawState state = renderer().saveState();
        snapshot.colour = {state.color.red, state.color.green, state.color.blue, state.color.alpha};
        snapshot.viewport = {state.viewport.x, state.viewport.y, state.viewport.width, state.viewport.height};
        snapshot.wireframe = state.wireframe;
        snapshot.blendSource = state.blendSource;
        snapshot.blendDestination = state.blendDestination;
        // The flags are pushed in a fixed order and the last one is light 0, so two snapshots
        // compare flag for flag.
        for (Capability capability : {Capability::Texture2D, Capability::Blend, Capability::DepthTest,
                                      Capability::Lighting, Capability::ScissorTest}) {
            snapshot.capabilities.push_back(renderer().isEnabled(capability));
        }
        snapshot.capabilities.push_back(renderer_probes::lightOn(0));
        return snapshot;
    }

    bool operator==(const StateSnapshot&) const = default;
};

class Abstract01Test : public EffectTest {};

TEST_F(Abstract01Test, LeavesTheFrameAndTheStateAsTheyWere)
{
    // Something on screen and an unusual state for the effect to disturb.
    paintRect(0, 0, 32, 48, Red);
    paintRect(32, 0, 32, 48, Blue);
    renderer().enable(Capability::Blend);
    renderer().blendFunc(render::BlendFactor::One, render::BlendFactor::One);
    renderer().disable(Capability::DepthTest);
    renderer().color(0.1f, 0.2f, 0.3f, 0.4f);
    renderer().translate(1.0f, 2.0f, 3.0f);
    const std::vector<std::uint8_t> frameBefore = context.readRgb();
    const StateSnapshot stateBefore = StateSnapshot::take();

    // The parameter runs linearly from 10 at time 0 to 20 at time 1000.
    Abstract01Effect effect({&stage, "nothing", 0, 1000, 3}, linear({0, 10.0f}, {1000, 20.0f}));
    for (std::uint32_t time : {0u, 500u, 1000u}) {
        effect.render(time);
    }

    EXPECT_EQ(context.readRgb(), frameBefore);
    // The comparison goes through EXPECT_TRUE because StateSnapshot has no printer for gtest.
    EXPECT_TRUE(StateSnapshot::take() == stateBefore);
}

} // namespace
