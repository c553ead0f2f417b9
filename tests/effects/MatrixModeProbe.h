#pragma once

#include "render/Renderer.h"

// Whether matrix calls now act on the modelview. The renderer keeps its mode to itself, so a
// translation pushed and popped again shows which of the two matrices it reaches.
inline bool actsOnModelView(render::Renderer& renderer)
{
    const render::Matrix projection = renderer.projection();
    const render::Matrix modelView = renderer.modelView();
    renderer.pushMatrix();
    renderer.translate(1.0f, 0.0f, 0.0f);
    const bool movedModelView = renderer.modelView() != modelView && renderer.projection() == projection;
    renderer.popMatrix();
    return movedModelView;
}
