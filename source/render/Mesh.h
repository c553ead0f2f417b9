#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "render/DrawState.h"

namespace render {

enum class MeshStep { Draw, SetMaterial, SetColor, Enable, Disable, SelectUnit, BindTexture };

// One step of a recorded mesh.
struct MeshCommand {
    MeshStep step;
    std::size_t first = 0;     // Draw: the first vertex and how many
    std::size_t count = 0;
    bool ownColors = false;    // Draw: the vertices carry colours given in the recording
    Material material{};
    Rgba color{};
    Capability capability = Capability::Texture2D;
    int unit = 0;
    std::uint32_t texture = 0;
};

// What a display list was: drawing recorded once between Renderer::beginMesh and endMesh, its
// vertices kept in a GL buffer, replayed by Renderer::drawMesh. The state changes recorded with
// it (material, colour, texturing, texture bindings) act again at each replay, in order, and
// stay in force after it, as a display list's did.
class Mesh {
public:
    ~Mesh();
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    std::size_t vertexCount() const { return vertices.size(); }

private:
    friend class Renderer;
    Mesh() = default;

    using Step = MeshStep;
    using Command = MeshCommand;


    std::vector<Vertex> vertices;
    std::vector<Command> commands;
    std::uint32_t buffer = 0;
    std::uint32_t vertexArray = 0;
};

} // namespace render
