/*
 * Turns the primitives collected between glBegin and glEnd into arrays the emulation can draw, and
 * keeps the front layer's copy of enables, materials and lights. assemble splits each polygon
 * primitive into plain triangles, or into line pairs in GL_LINE mode, and drawPrimitive feeds the
 * result through client-side vertex arrays. Setters store a value before forwarding it, and
 * popAttributes puts saved values back through the same setters.
 */
#define DEMOPLAYER_FRONT_GL_INSIDE
#include "web/gl/FrontState.h"

namespace frontgl {

namespace {

// The corners of each polygon that a primitive of filled polygons makes, in drawing order.
std::vector<std::vector<std::size_t>> polygonsOf(GLenum primitive, std::size_t count)
{
    std::vector<std::vector<std::size_t>> polygons;
    switch (primitive) {
    case GL_TRIANGLES:
        // Vertices that do not complete a polygon are dropped; e.g. 7 vertices as GL_TRIANGLES
        // give two triangles.
        for (std::size_t i = 0; i + 3 <= count; i += 3) {
            polygons.push_back({i, i + 1, i + 2});
        }
        break;
    case GL_QUADS:
        // Started at the second corner, so that the fan splits each quad along the diagonal from
        // the second corner to the fourth, as Mesa does with GL's last-vertex convention: a
        // quad that is not flat (a distorted mesh) then folds where it does on the desktop.
        for (std::size_t i = 0; i + 4 <= count; i += 4) {
            // e.g. corners 0 to 3 give {1, 2, 3, 0}, which assemble splits into triangles (1, 2,
            // 3) and (1, 3, 0).
            polygons.push_back({i + 1, i + 2, i + 3, i});
        }
        break;
    case GL_TRIANGLE_STRIP:
        for (std::size_t i = 0; i + 3 <= count; ++i) {
            // Every other triangle swaps its first two corners so that all keep the strip's
            // winding; e.g. i = 1 gives {2, 1, 3}.
            polygons.push_back(i % 2 == 0 ? std::vector<std::size_t>{i, i + 1, i + 2}
                                          : std::vector<std::size_t>{i + 1, i, i + 2});
        }
        break;
    case GL_QUAD_STRIP:
        for (std::size_t i = 0; i + 4 <= count; i += 2) {
            // Each step of two vertices adds one quad, its corners taken around the edge rather
            // than across it; e.g. 0, 1, 3, 2.
            polygons.push_back({i, i + 1, i + 3, i + 2});
        }
        break;
    case GL_TRIANGLE_FAN:
        // e.g. 5 vertices give {0, 1, 2}, {0, 2, 3} and {0, 3, 4}.
        for (std::size_t i = 1; i + 2 <= count; ++i) {
            polygons.push_back({0, i, i + 1});
        }
        break;
    default: // GL_POLYGON
        // One polygon of every vertex; fewer than three give none.
        if (count >= 3) {
            std::vector<std::size_t> all(count);
            for (std::size_t i = 0; i < count; ++i) {
                all[i] = i;
            }
            polygons.push_back(all);
        }
        break;
    }
    return polygons;
}

bool isPolygonPrimitive(GLenum primitive)
{
    return primitive == GL_TRIANGLES || primitive == GL_QUADS || primitive == GL_TRIANGLE_STRIP ||
           primitive == GL_QUAD_STRIP || primitive == GL_TRIANGLE_FAN || primitive == GL_POLYGON;
}

void forwardEnable(GLenum cap, bool on)
{
    if (on) {
        glEnable(cap);
    } else {
        glDisable(cap);
    }
}

void clientArray(GLenum array, bool on)
{
    if (on) {
        glEnableClientState(array);
    } else {
        glDisableClientState(array);
    }
}

} // namespace

Batch assemble(GLenum primitive, GLenum polygonMode, const std::vector<Vertex>& vertices)
{
    if (!isPolygonPrimitive(primitive)) {
        // Points and lines pass through unchanged, whatever the polygon mode.
        return {primitive, vertices};
    }
    const bool outline = polygonMode == GL_LINE;
    Batch batch{outline ? GLenum(GL_LINES) : GLenum(GL_TRIANGLES), {}};
    for (const auto& polygon : polygonsOf(primitive, vertices.size())) {
        for (std::size_t i = outline ? 0 : 1; i + (outline ? 0 : 1) < polygon.size(); ++i) {
            if (outline) {
                batch.vertices.push_back(vertices[polygon[i]]);
                batch.vertices.push_back(vertices[polygon[(i + 1) % polygon.size()]]);
            } else {
                batch.vertices.push_back(vertices[polygon[0]]);
                batch.vertices.push_back(vertices[polygon[i]]);
                batch.vertices.push_back(vertices[polygon[i + 1]]);
            }
        }
    }
    return batch;
}

bool FrontState::enabled(GLenum cap) const
{
    const auto found = enables.find(cap);
    // A cap never set reads as off.
    return found != enables.end() && found->second;
}

void FrontState::setEnabled(GLenum cap, bool on)
{
    enables[cap] = on;
    // GL_COLOR_MATERIAL stays in the front state and is not forwarded: turning it on copies the
    // current colour into the material at once.
    if (cap == GL_COLOR_MATERIAL) {
        if (on) {
            applyColourMaterial();
        }
        return;
    }
    forwardEnable(cap, on);
}

void FrontState::setMaterial(GLenum face, GLenum pname, const Values& values)
{
    if (pname == GL_AMBIENT_AND_DIFFUSE) {
        // Split into its two parts, so each is stored and put back on its own.
        setMaterial(face, GL_AMBIENT, values);
        setMaterial(face, GL_DIFFUSE, values);
        return;
    }
    materials[{face, pname}] = values;
    glMaterialfv(face, pname, values.data());
}

void FrontState::setLight(GLenum light, GLenum pname, const Values& values)
{
    // Stored even when not forwarded, so it is saved and put back with the rest.
    lights[{light, pname}] = values;
    // The emulation has no spot lights, and the parameter aborts the page.
    if (pname != GL_SPOT_DIRECTION) {
        glLightfv(light, pname, values.data());
    }
}

void FrontState::applyColourMaterial()
{
    setMaterial(colourMaterial.first, colourMaterial.second, current.colour);
}

void FrontState::drawPrimitive()
{
    const Batch batch = assemble(primitive, polygonMode, vertices);
    vertices.clear();
    if (batch.vertices.empty()) {
        return;
    }
    // Every pointer points into the one vector of Vertex with a stride of one Vertex, so each
    // array reads its own field from consecutive vertices.
    const GLsizei stride = sizeof(Vertex);
    const Vertex& first = batch.vertices.front();
    const bool lit = enabled(GL_LIGHTING);
    const bool textured = enabled(GL_TEXTURE_2D);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, stride, first.position.data());
    // Lit, GL takes the material, not the vertex colour (colour material set it already).
    clientArray(GL_COLOR_ARRAY, !lit);
    clientArray(GL_NORMAL_ARRAY, lit);
    clientArray(GL_TEXTURE_COORD_ARRAY, textured);
    if (!lit) {
        glColorPointer(4, GL_FLOAT, stride, first.colour.data());
    }
    if (lit) {
        glNormalPointer(GL_FLOAT, stride, first.normal.data());
    }
    if (textured) {
        glTexCoordPointer(2, GL_FLOAT, stride, first.texel.data());
    }
    glDrawArrays(batch.mode, 0, static_cast<GLsizei>(batch.vertices.size()));
    // Each client array is turned off after the draw, so none is left pointing into batch, a local
    // freed on return.
    glDisableClientState(GL_VERTEX_ARRAY);
    clientArray(GL_COLOR_ARRAY, false);
    clientArray(GL_NORMAL_ARRAY, false);
    clientArray(GL_TEXTURE_COORD_ARRAY, false);
}

void FrontState::pushAttributes(GLbitfield mask)
{
    // saved holds Attributes, so the copy keeps only that part of the state: display lists and the
    // open vertices are not saved.
    saved.push_back(*this);
    saved.back().mask = mask;
}

void FrontState::popAttributes()
{
    // A pop with nothing pushed does nothing.
    if (saved.empty()) {
        return;
    }
    const Attributes before = std::move(saved.back());
    saved.pop_back();
    const GLbitfield mask = before.mask;
    // Only the groups named in the saved mask come back; e.g. a push with GL_CURRENT_BIT |
    // GL_LINE_BIT restores the current vertex and line width and leaves blend and viewport as they
    // are.
    if (mask & GL_CURRENT_BIT) {
        current = before.current;
    }
    if (mask & GL_COLOR_BUFFER_BIT) {
        blend = before.blend;
        glBlendFunc(blend.first, blend.second);
    }
    if (mask & GL_POLYGON_BIT) {
        polygonMode = before.polygonMode;
    }
    if (mask & GL_LINE_BIT) {
        lineWidth = before.lineWidth;
    }
    if (mask & GL_VIEWPORT_BIT) {
        viewport = before.viewport;
        glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    }
    if (mask & GL_LIGHTING_BIT) {
        colourMaterial = before.colourMaterial;
        for (const auto& [key, values] : before.materials) {
            setMaterial(key.first, key.second, values);
        }
        for (const auto& [key, values] : before.lights) {
            setLight(key.first, key.second, values);
        }
    }
    if (mask & GL_ENABLE_BIT) {
        // A copy is iterated because setEnabled writes into enables; a cap absent at the push
        // counts as off.
        const auto now = enables;
        for (const auto& [cap, on] : now) {
            const auto was = before.enables.find(cap);
            const bool wanted = was != before.enables.end() && was->second;
            // GL_COLOR_MATERIAL does not go through setEnabled, which would copy the colour into
            // the material again; its flag is still restored below.
            if (wanted != on && cap != GL_COLOR_MATERIAL) {
                setEnabled(cap, wanted);
            }
            enables[cap] = wanted;
        }
    }
}

} // namespace frontgl
