#include "render/Mesh.h"

#include "render/Backend.h"

namespace render {

Mesh::~Mesh() { Backend::deleteBuffer(vertexArray, buffer); }

} // namespace render
