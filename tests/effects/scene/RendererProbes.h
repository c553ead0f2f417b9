#pragma once

#include "render/Renderer.h"

// What the scene tests read of the current renderer's state.
namespace renderer_probes {

inline render::Renderer& renderer() { return render::current(); }

inline bool lightOn(int index) { return renderer().saveState().lights.at(static_cast<std::size_t>(index)).enabled; }

// True when matrix calls act on the modelview: a translation pushed there shows in it. The
// matrices are as they were afterwards.
inline bool matrixCallsActOnModelView()
{
    const render::Matrix before = renderer().modelView();
    renderer().pushMatrix();
    renderer().translate(1.0f, 0.0f, 0.0f);
    const bool moved = renderer().modelView() != before;
    renderer().popMatrix();
    return moved;
}

// Clears the given buffers (render::ClearBits), the colour buffer to `colour`.
inline void clearFrame(unsigned bits, const render::Rgba& colour = {0.0f, 0.0f, 0.0f, 0.0f})
{
    renderer().clearColor(colour.red, colour.green, colour.blue, colour.alpha);
    renderer().clear(bits);
}

} // namespace renderer_probes
