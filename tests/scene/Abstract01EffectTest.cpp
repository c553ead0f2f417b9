/*
 * Checks that the Abstract01 effect leaves both the frame's pixels and a set of GL state exactly
 * as it found them, after rendering at times 0, 500 and 1000. StateSnapshot reads the matrices,
 * current colour, viewport, polygon mode, matrix mode, blend factors and six capability flags with
 * glGet, and its defaulted equality compares all of them. The test first sets state that differs
 * from GL's defaults, so an effect that put the state back to the defaults would also fail.
 */
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "effects/EffectFixture.h"
#include "effects/scene/Abstract01Effect.h"

namespace {

// The parts of the GL state that the other effects change.
struct StateSnapshot {
    std::array<GLfloat, 16> modelview{};
    std::array<GLfloat, 16> projection{};
    std::array<GLfloat, 4> colour{};
    std::array<GLint, 4> viewport{};
    std::array<GLint, 2> polygonMode{};
    GLint matrixMode = 0;
    GLint blendSource = 0;
    GLint blendDestination = 0;
    std::vector<GLboolean> capabilities;

    // GL_MODELVIEW_MATRIX and GL_PROJECTION_MATRIX return the top of each stack whatever the
    // matrix mode is. The capabilities are always read in the same fixed order, so two snapshots
    // compare element by element.
    static StateSnapshot take()
    {
        StateSnapshot state;
        glGetFloatv(GL_MODELVIEW_MATRIX, state.modelview.data());
        glGetFloatv(GL_PROJECTION_MATRIX, state.projection.data());
        glGetFloatv(GL_CURRENT_COLOR, state.colour.data());
        glGetIntegerv(GL_VIEWPORT, state.viewport.data());
        glGetIntegerv(GL_POLYGON_MODE, state.polygonMode.data());
        glGetIntegerv(GL_MATRIX_MODE, &state.matrixMode);
        glGetIntegerv(GL_BLEND_SRC, &state.blendSource);
        glGetIntegerv(GL_BLEND_DST, &state.blendDestination);
        for (GLenum capability : {GL_TEXTURE_2D, GL_BLEND, GL_DEPTH_TEST, GL_LIGHTING, GL_LIGHT0, GL_SCISSOR_TEST}) {
            state.capabilities.push_back(glIsEnabled(capability));
        }
        return state;
    }

    // The defaulted operator compares every member in declaration order, including the length and
    // contents of the capabilities vector.
    bool operator==(const StateSnapshot&) const = default;
};

class Abstract01Test : public EffectTest {};

TEST_F(Abstract01Test, LeavesTheFrameAndTheStateAsTheyWere)
{
    // Something on screen and an unusual state for the effect to disturb.
    paintRect(0, 0, 32, 48, Red);
    paintRect(32, 0, 32, 48, Blue);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glDisable(GL_DEPTH_TEST);
    glColor4f(0.1f, 0.2f, 0.3f, 0.4f);
    glTranslatef(1.0f, 2.0f, 3.0f);
    // The frame is read after the painting and state changes, so it holds the two painted halves.
    const std::vector<std::uint8_t> frameBefore = context.readRgb();
    const StateSnapshot stateBefore = StateSnapshot::take();

    Abstract01Effect effect({&stage, "nothing", 0, 1000, 3}, linear({0, 10.0f}, {1000, 20.0f}));
    // Rendering at the start, middle and end of the header's 0..1000 range covers the ends and the
    // middle of the linear parameter.
    for (std::uint32_t time : {0u, 500u, 1000u}) {
        effect.render(time);
    }

    EXPECT_EQ(context.readRgb(), frameBefore);
    // EXPECT_TRUE is used with == because StateSnapshot has no printer for gtest to show.
    EXPECT_TRUE(StateSnapshot::take() == stateBefore);
    // Catches a GL error left behind by the effect's calls, which the state comparison alone would
    // not show.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

} // namespace
