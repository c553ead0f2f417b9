#pragma once

#include <glm/mat4x4.hpp>

namespace render {

// Column-major, as GL takes it.
using Matrix = glm::mat4;

} // namespace render
