/*
 * Helpers for drawing in pixel coordinates. openScreenSpace and closeScreenSpace push and pop both
 * matrix stacks around an orthographic projection. The quad functions emit corners in one fixed
 * order with matching texture corners.
 */
#include "effects/ScreenSpace.h"

#include "render/Renderer.h"

void openScreenSpace(int width, int height)
{
    render::Renderer& renderer = render::current();
    renderer.matrixMode(render::MatrixMode::Projection);
    renderer.pushMatrix();
    renderer.loadIdentity();
    // One unit per pixel with y up: (0, 0) is the bottom left and (width, height) the top right.
    renderer.ortho(0.0, width, 0.0, height, -1.0, 1.0);
    renderer.matrixMode(render::MatrixMode::ModelView);
    renderer.pushMatrix();
    // Leaves ModelView current, so the caller's transforms apply in screen space.
    renderer.loadIdentity();
}

void closeScreenSpace()
{
    render::Renderer& renderer = render::current();
    renderer.matrixMode(render::MatrixMode::Projection);
    // Both stacks are popped and ModelView is left current, mirroring the open.
    renderer.popMatrix();
    renderer.matrixMode(render::MatrixMode::ModelView);
    renderer.popMatrix();
}

void emitTexturedQuad(const Rect& position, const Rect& texCoords)
{
    render::Renderer& renderer = render::current();
    // Each texCoord comes before its vertex, which takes the current texture coordinate. The
    // texture corners follow the position corners.
    renderer.texCoord(texCoords.left, texCoords.bottom);
    renderer.vertex(position.left, position.bottom, 0.0f);
    renderer.texCoord(texCoords.left, texCoords.top);
    renderer.vertex(position.left, position.top, 0.0f);
    renderer.texCoord(texCoords.right, texCoords.top);
    renderer.vertex(position.right, position.top, 0.0f);
    renderer.texCoord(texCoords.right, texCoords.bottom);
    renderer.vertex(position.right, position.bottom, 0.0f);
}

void drawTexturedQuad(const Rect& position, const Rect& texCoords)
{
    render::Renderer& renderer = render::current();
    renderer.begin(render::Primitive::Quads);
    emitTexturedQuad(position, texCoords);
    renderer.end();
}

void drawFullQuad(float width, float height)
{
    // For an 800 x 600 window, positions run (0, 0) to (800, 600) and the whole texture 0..1
    // covers them.
    drawTexturedQuad({0.0f, 0.0f, width, height}, {0.0f, 0.0f, 1.0f, 1.0f});
}

void drawPlainQuad(const Rect& position)
{
    render::Renderer& renderer = render::current();
    renderer.begin(render::Primitive::Quads);
    // No texture coordinates are sent; texturing stays as the caller left it.
    renderer.vertex(position.left, position.bottom, 0.0f);
    renderer.vertex(position.left, position.top, 0.0f);
    renderer.vertex(position.right, position.top, 0.0f);
    renderer.vertex(position.right, position.bottom, 0.0f);
    renderer.end();
}
