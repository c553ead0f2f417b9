#include "render/Mesh.h"

#include "render/Backend.h"

namespace render {

Mesh::~Mesh()
{
    // Without a renderer the context has gone, and its buffers with it.
    if (Backend::find() != nullptr) {
        Backend::deleteBuffer(vertexArray, buffer);
    }
}

} // namespace render
