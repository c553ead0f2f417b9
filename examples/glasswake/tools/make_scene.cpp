// Builds models/beacon.3ds, the 3D scene of Glasswake, with lib3ds 1.3's own writer, then
// reads the file back and prints what a player will find in it.
//
//   g++ -std=c++17 -O2 -Wall -Wextra -o /tmp/make_scene tools/make_scene.cpp -l3ds && /tmp/make_scene models/beacon.3ds
//
// The scene: a faceted glass crystal (untextured) bobbing and turning above a metal
// pedestal (textured) on a tiled pier (textured), a tilted brass ring (untextured, smooth)
// rocking around it, and four glass shards orbiting on a "$$$DUMMY" pivot while each
// spins. A camera circles the crystal and looks at a target that rises and falls; an omni
// light hangs above and a spot light shines in from the side. The animation spans frames
// 0 to 200 and loops seamlessly.
//
// Texture map names are upper case 8.3 names, as the format has them; the player looks
// them up lower-cased under the model's texturesPath.

#include <lib3ds/camera.h>
#include <lib3ds/file.h>
#include <lib3ds/light.h>
#include <lib3ds/material.h>
#include <lib3ds/matrix.h>
#include <lib3ds/mesh.h>
#include <lib3ds/node.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Every looping track puts its last key at this frame with the pose of frame 0, so playback can
// wrap from 200 back to 0.
constexpr int kFrames = 200;
constexpr float kPi = 3.14159265f;
// The crystal's rest height; the pivot, the spot light's aim and the camera target are all placed
// relative to it.
constexpr float kCrystalHeight = 4.0f;

// Position relative to the object's rest point, plus the texture coordinates u and v stored as the
// mesh's texel for that point.
struct Vertex {
    float x, y, z, u, v;
};

// Indices into MeshData::vertices. smoothing is the 3DS smoothing-group bitmask: 0 gives each face
// its own normal, 1 puts faces in one group that shares normals.
struct Triangle {
    unsigned a, b, c;
    unsigned smoothing;
};

struct MeshData {
    std::vector<Vertex> vertices;
    std::vector<Triangle> triangles;

    // Returns the new vertex's index, which the shape builders put straight into triangles.
    unsigned add(const Vertex& vertex)
    {
        vertices.push_back(vertex);
        return static_cast<unsigned>(vertices.size() - 1);
    }
};

// Copies the name with its terminating nul, so a field of capacity 9 takes at most 8 characters; a
// longer name throws instead of being cut.
void copyName(char* target, std::size_t capacity, const std::string& name)
{
    if (name.size() >= capacity) {
        throw std::runtime_error("name too long for the 3DS format: " + name);
    }
    std::memcpy(target, name.c_str(), name.size() + 1);
}

Lib3dsMaterial* makeMaterial(const std::string& name, const float diffuse[3], const float specular[3],
                             float shininess, const std::string& textureMap)
{
    Lib3dsMaterial* material = lib3ds_material_new();
    copyName(material->name, sizeof material->name, name);
    for (int i = 0; i < 3; ++i) {
        // Ambient is a fifth of the diffuse colour, e.g. brass diffuse 0.85 gives ambient 0.17.
        material->ambient[i] = diffuse[i] * 0.2f;
        material->diffuse[i] = diffuse[i];
        material->specular[i] = specular[i];
    }
    material->ambient[3] = material->diffuse[3] = material->specular[3] = 1.0f;
    material->shininess = shininess;
    material->shin_strength = 1.0f;
    material->shading = LIB3DS_PHONG;
    // With an empty map name, texture1_map is left as lib3ds_material_new set it; otherwise the
    // map is applied at full strength and unit scale.
    if (!textureMap.empty()) {
        copyName(material->texture1_map.name, sizeof material->texture1_map.name, textureMap);
        material->texture1_map.percent = 1.0f;
        material->texture1_map.scale[0] = material->texture1_map.scale[1] = 1.0f;
    }
    return material;
}

// The format keeps points in world space and the object's rest transform in the mesh
// matrix; here every object rests at a pure translation.
Lib3dsMesh* makeMesh(const std::string& name, const MeshData& data, const std::string& material,
                     const float rest[3])
{
    // The mesh matrix is the identity with the rest point in its translation row, matrix[3].
    Lib3dsMesh* mesh = lib3ds_mesh_new(name.c_str());
    lib3ds_matrix_identity(mesh->matrix);
    mesh->matrix[3][0] = rest[0];
    mesh->matrix[3][1] = rest[1];
    mesh->matrix[3][2] = rest[2];
    // Point and texel lists have the same length because every vertex carries its own u and v.
    const auto count = static_cast<Lib3dsDword>(data.vertices.size());
    if (!lib3ds_mesh_new_point_list(mesh, count) || !lib3ds_mesh_new_texel_list(mesh, count) ||
        !lib3ds_mesh_new_face_list(mesh, static_cast<Lib3dsDword>(data.triangles.size()))) {
        throw std::runtime_error("out of memory for mesh " + name);
    }
    for (Lib3dsDword i = 0; i < count; ++i) {
        const Vertex& vertex = data.vertices[i];
        // Points are stored in world space: e.g. the crystal's top apex (0, 0, 3) at rest (0, 0,
        // 4) is written as (0, 0, 7).
        mesh->pointL[i].pos[0] = vertex.x + rest[0];
        mesh->pointL[i].pos[1] = vertex.y + rest[1];
        mesh->pointL[i].pos[2] = vertex.z + rest[2];
        mesh->texelL[i][0] = vertex.u;
        mesh->texelL[i][1] = vertex.v;
    }
    for (std::size_t i = 0; i < data.triangles.size(); ++i) {
        Lib3dsFace& face = mesh->faceL[i];
        copyName(face.material, sizeof face.material, material);
        // Indices are narrowed to Lib3dsWord, so a mesh's vertex count must fit that type.
        face.points[0] = static_cast<Lib3dsWord>(data.triangles[i].a);
        face.points[1] = static_cast<Lib3dsWord>(data.triangles[i].b);
        face.points[2] = static_cast<Lib3dsWord>(data.triangles[i].c);
        // All three edges are flagged visible, so no edge of a triangle is hidden.
        face.flags = LIB3DS_FACE_FLAG_VIS_AB | LIB3DS_FACE_FLAG_VIS_BC | LIB3DS_FACE_FLAG_VIS_AC;
        face.smoothing = data.triangles[i].smoothing;
    }
    return mesh;
}

// A flat (cells + 1) by (cells + 1) grid in the z = 0 plane spanning ±halfSize, with u and v
// running from 0 to repeats so the texture tiles. For pier(12, 8, 6): 81 vertices, 128 triangles,
// 3-unit cells, and the texture repeats every 4 units.
MeshData pier(float halfSize, int cells, float repeats)
{
    MeshData data;
    for (int j = 0; j <= cells; ++j) {
        for (int i = 0; i <= cells; ++i) {
            const float s = static_cast<float>(i) / cells;
            const float t = static_cast<float>(j) / cells;
            data.add({-halfSize + 2 * halfSize * s, -halfSize + 2 * halfSize * t, 0.0f, s * repeats,
                      t * repeats});
        }
    }
    // Row-major index with cells + 1 vertices per row; with 8 cells, at(1, 1) is 10.
    const auto at = [cells](int i, int j) { return static_cast<unsigned>(j * (cells + 1) + i); };
    for (int j = 0; j < cells; ++j) {
        for (int i = 0; i < cells; ++i) {
            // Two triangles per cell, both counter-clockwise seen from +z, in smoothing group 1.
            data.triangles.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1), 1});
            data.triangles.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1), 1});
        }
    }
    return data;
}

// Hexagonal bipyramid with its own three corners per face, so it shades faceted.
MeshData crystal(float radius, float halfHeight)
{
    // Each of the six sides gets two triangles with fresh corners: 36 vertices and 12 triangles.
    // The lower apex sits at 0.7 of halfHeight, so crystal(1.5, 3.0) spans z from -2.1 to 3.
    MeshData data;
    const int sides = 6;
    for (int k = 0; k < sides; ++k) {
        const float a0 = 2 * kPi * k / sides;
        const float a1 = 2 * kPi * (k + 1) / sides;
        const Vertex rim0{radius * std::cos(a0), radius * std::sin(a0), 0.0f, 0.0f, 0.0f};
        const Vertex rim1{radius * std::cos(a1), radius * std::sin(a1), 0.0f, 1.0f, 0.0f};
        const Vertex top{0.0f, 0.0f, halfHeight, 0.5f, 1.0f};
        const Vertex bottom{0.0f, 0.0f, -halfHeight * 0.7f, 0.5f, 1.0f};
        const unsigned a = data.add(rim0), b = data.add(rim1), c = data.add(top);
        // Upper face rim0, rim1, top and lower face rim0, bottom, rim1 wind oppositely, so both
        // face outward; group 0 keeps each face flat.
        data.triangles.push_back({a, b, c, 0});
        const unsigned d = data.add(rim0), e = data.add(bottom), f = data.add(rim1);
        data.triangles.push_back({d, e, f, 0});
    }
    return data;
}

// A ring around the z axis in the z = 0 plane. The seam row and column are duplicated so u and v
// reach 1.0: torus(3.4, 0.3, 40, 10) gives 41 × 11 = 451 vertices and 800 triangles.
MeshData torus(float major, float minor, int around, int across)
{
    MeshData data;
    for (int i = 0; i <= around; ++i) {
        const float u = 2 * kPi * i / around;
        for (int j = 0; j <= across; ++j) {
            const float v = 2 * kPi * j / across;
            const float r = major + minor * std::cos(v);
            data.add({r * std::cos(u), r * std::sin(u), minor * std::sin(v),
                      static_cast<float>(i) / around, static_cast<float>(j) / across});
        }
    }
    // Index by ring step i first, with across + 1 vertices per step.
    const auto at = [across](int i, int j) { return static_cast<unsigned>(i * (across + 1) + j); };
    for (int i = 0; i < around; ++i) {
        for (int j = 0; j < across; ++j) {
            data.triangles.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1), 1});
            data.triangles.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1), 1});
        }
    }
    return data;
}

// Box with four corners per side, so each side maps the whole texture and stays flat.
MeshData box(float halfX, float halfY, float halfZ)
{
    // Six sides of four corners each give 24 vertices and 12 triangles.
    MeshData data;
    const float half[3] = {halfX, halfY, halfZ};
    const float sides[6][3][3] = {
        // normal, u axis, v axis (u x v points along the normal: counter-clockwise outside)
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},   {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
        {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},   {{0, 0, -1}, {1, 0, 0}, {0, -1, 0}},
    };
    const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const auto& side : sides) {
        unsigned corner[4];
        for (int k = 0; k < 4; ++k) {
            // su and sv map u and v from 0..1 to -1..1. A corner is half × (normal + su·u + sv·v),
            // so on the +x side uv (0, 0) lands at (halfX, -halfY, -halfZ).
            const float su = uv[k][0] * 2 - 1;
            const float sv = uv[k][1] * 2 - 1;
            float p[3];
            for (int axis = 0; axis < 3; ++axis) {
                p[axis] = half[axis] * (side[0][axis] + su * side[1][axis] + sv * side[2][axis]);
            }
            corner[k] = data.add({p[0], p[1], p[2], uv[k][0], uv[k][1]});
        }
        // The triangles follow the corners in uv order, which keeps the winding counter-clockwise
        // from outside.
        data.triangles.push_back({corner[0], corner[1], corner[2], 0});
        data.triangles.push_back({corner[0], corner[2], corner[3], 0});
    }
    return data;
}

// Also used for scale tracks, which take the same three-value keys.
void addPositionKey(Lib3dsLin3Track& track, int frame, float x, float y, float z)
{
    Lib3dsLin3Key* key = lib3ds_lin3_key_new();
    key->tcb.frame = frame;
    key->value[0] = x;
    key->value[1] = y;
    key->value[2] = z;
    lib3ds_lin3_track_insert(&track, key);
}

void addScalarKey(Lib3dsLin1Track& track, int frame, float value)
{
    Lib3dsLin1Key* key = lib3ds_lin1_key_new();
    key->tcb.frame = frame;
    key->value = value;
    lib3ds_lin1_track_insert(&track, key);
}

// Rotation keys hold the turn since the previous key, as the format stores them.
void addTurnKey(Lib3dsQuatTrack& track, int frame, float ax, float ay, float az, float angle)
{
    Lib3dsQuatKey* key = lib3ds_quat_key_new();
    key->tcb.frame = frame;
    // The axis is normalised here, so callers must pass a non-zero axis but need not give unit
    // length.
    const float length = std::sqrt(ax * ax + ay * ay + az * az);
    key->axis[0] = ax / length;
    key->axis[1] = ay / length;
    key->axis[2] = az / length;
    key->angle = angle;
    lib3ds_quat_track_insert(&track, key);
}

// A zero turn at frame 0, then 4 × turns quarter-turn keys evenly spaced up to kFrames. With turns
// = 2 there are keys at 25, 50, … 200 adding up to two full turns, ending in the starting pose.
void addSteadySpin(Lib3dsQuatTrack& track, float ax, float ay, float az, int turns)
{
    addTurnKey(track, 0, ax, ay, az, 0.0f);
    const int steps = 4 * turns;
    for (int k = 1; k <= steps; ++k) {
        addTurnKey(track, kFrames * k / steps, ax, ay, az, 2 * kPi / 4);
    }
}

// main passes &x as a three-float array for makeMesh's rest parameter.
struct Placement {
    float x, y, z;
};

// An object node resting at a position; callers add turning or moving keys on top.
Lib3dsNode* makeObjectNode(const std::string& name, Lib3dsWord id, Lib3dsWord parent)
{
    // Every object node gets a unit scale key at frame 0; position and rotation keys come from the
    // callers.
    Lib3dsNode* node = lib3ds_node_new_object();
    copyName(node->name, sizeof node->name, name);
    node->node_id = id;
    node->parent_id = parent;
    addPositionKey(node->data.object.scl_track, 0, 1.0f, 1.0f, 1.0f);
    return node;
}

void restAt(Lib3dsNode* node, const Placement& at)
{
    addPositionKey(node->data.object.pos_track, 0, at.x, at.y, at.z);
}

// A zero turn at frame 0 so the rotation track is not left without keys.
void holdStill(Lib3dsNode* node)
{
    addTurnKey(node->data.object.rot_track, 0, 0.0f, 0.0f, 1.0f, 0.0f);
}

void addLights(Lib3dsFile* file)
{
    Lib3dsLight* omni = lib3ds_light_new("Omni01");
    omni->color[0] = 1.0f;
    omni->color[1] = 0.92f;
    omni->color[2] = 0.8f;
    omni->position[0] = 6.0f;
    omni->position[1] = -7.0f;
    omni->position[2] = 14.0f;
    omni->multiplier = 1.0f;
    lib3ds_file_insert_light(file, omni);

    // Aimed at a point on the z axis one unit below the crystal's rest height, with hot spot 30
    // and fall-off 45.
    Lib3dsLight* spot = lib3ds_light_new("Spot01");
    spot->spot_light = LIB3DS_TRUE;
    spot->color[0] = 0.55f;
    spot->color[1] = 0.75f;
    spot->color[2] = 1.0f;
    spot->position[0] = -11.0f;
    spot->position[1] = 9.0f;
    spot->position[2] = 9.0f;
    spot->spot[0] = 0.0f;
    spot->spot[1] = 0.0f;
    spot->spot[2] = kCrystalHeight - 1.0f;
    spot->hot_spot = 30.0f;
    spot->fall_off = 45.0f;
    spot->multiplier = 1.0f;
    lib3ds_file_insert_light(file, spot);
}

void addCamera(Lib3dsFile* file, Lib3dsWord cameraId, Lib3dsWord targetId)
{
    const char* name = "Camera01";
    const float radius = 13.0f;
    Lib3dsCamera* camera = lib3ds_camera_new(name);
    // The static camera at (13, 0, 6.5) matches key 0 of the node's path: angle 0 gives cos 1, sin
    // 0 and height 6.5.
    camera->position[0] = radius;
    camera->position[2] = 6.5f;
    camera->target[2] = kCrystalHeight - 0.5f;
    camera->fov = 45.0f;
    camera->near_range = 1.0f;
    camera->far_range = 1000.0f;
    lib3ds_file_insert_camera(file, camera);

    // A full circle in eight keys; the height swings so the pier tilts in and out of view.
    Lib3dsNode* eye = lib3ds_node_new_camera();
    copyName(eye->name, sizeof eye->name, name);
    eye->node_id = cameraId;
    eye->parent_id = LIB3DS_NO_PARENT;
    const int keys = 8;
    // Nine keys for eight steps: the ninth, at frame 200 with angle 2π, repeats the first. Height
    // follows sin(2a), so key 1 is at 9.0, key 3 at 4.0, and there are two swings per circle.
    for (int k = 0; k <= keys; ++k) {
        const float a = 2 * kPi * k / keys;
        const float height = 6.5f + 2.5f * std::sin(2 * a);
        addPositionKey(eye->data.camera.pos_track, kFrames * k / keys, radius * std::cos(a),
                       radius * std::sin(a), height);
    }
    addScalarKey(eye->data.camera.fov_track, 0, 45.0f);
    addScalarKey(eye->data.camera.roll_track, 0, 0.0f);
    lib3ds_file_insert_node(file, eye);

    Lib3dsNode* target = lib3ds_node_new_target();
    // The target shares the camera's name; verify tells the two apart by node type.
    copyName(target->name, sizeof target->name, name);
    target->node_id = targetId;
    target->parent_id = LIB3DS_NO_PARENT;
    addPositionKey(target->data.target.pos_track, 0, 0.0f, 0.0f, kCrystalHeight - 0.5f);
    addPositionKey(target->data.target.pos_track, kFrames / 2, 0.0f, 0.0f, kCrystalHeight + 0.5f);
    addPositionKey(target->data.target.pos_track, kFrames, 0.0f, 0.0f, kCrystalHeight - 0.5f);
    lib3ds_file_insert_node(file, target);
}

Lib3dsFile* buildScene()
{
    Lib3dsFile* file = lib3ds_file_new();
    file->frames = kFrames;
    file->segment_from = 0;
    file->segment_to = kFrames;
    file->ambient[0] = file->ambient[1] = file->ambient[2] = 0.1f;

    const float glassDiffuse[3] = {0.55f, 0.85f, 1.0f};
    const float brassDiffuse[3] = {0.85f, 0.6f, 0.2f};
    const float white[3] = {1.0f, 1.0f, 1.0f};
    const float dull[3] = {0.25f, 0.25f, 0.25f};
    lib3ds_file_insert_material(file, makeMaterial("GLASS", glassDiffuse, white, 0.6f, ""));
    lib3ds_file_insert_material(file, makeMaterial("BRASS", brassDiffuse, white, 0.45f, ""));
    lib3ds_file_insert_material(file, makeMaterial("STONE", white, dull, 0.1f, "FLOOR.PNG"));
    lib3ds_file_insert_material(file, makeMaterial("PLATE", white, white, 0.3f, "PANEL.PNG"));

    const Placement crystalAt{0.0f, 0.0f, kCrystalHeight};
    const Placement origin{0.0f, 0.0f, 0.0f};
    const Placement pedestalAt{0.0f, 0.0f, 0.6f};
    // The ring rests at the crystal's point. The pedestal rests at z 0.6, its half height, so the
    // box spans z 0 to 1.2 on top of the pier.
    lib3ds_file_insert_mesh(file, makeMesh("Crystal", crystal(1.5f, 3.0f), "GLASS", &crystalAt.x));
    lib3ds_file_insert_mesh(file, makeMesh("Ring", torus(3.4f, 0.3f, 40, 10), "BRASS", &crystalAt.x));
    lib3ds_file_insert_mesh(file, makeMesh("pedestal", box(1.6f, 1.6f, 0.6f), "PLATE", &pedestalAt.x));
    lib3ds_file_insert_mesh(file, makeMesh("pier", pier(12.0f, 8, 6.0f), "STONE", &origin.x));

    // lib3ds keeps nodes sorted by name and the player draws them in that order, leaving
    // texturing on after a textured face: untextured objects get names that sort first
    // ("$", then capitals), textured ones lower-case names.
    Lib3dsWord id = 0;
    // Ids are handed out in order: pivot 0, shards 1 to 4, Crystal 5, Ring 6, pedestal 7, pier 8,
    // then camera 9 and target 10.
    Lib3dsNode* pivot = makeObjectNode("$$$DUMMY", id++, LIB3DS_NO_PARENT);
    copyName(pivot->data.object.instance, sizeof pivot->data.object.instance, "orbit");
    for (int i = 0; i < 3; ++i) {
        // The dummy gets a unit bounding box of ±0.5 around its origin.
        pivot->data.object.bbox_min[i] = -0.5f;
        pivot->data.object.bbox_max[i] = 0.5f;
    }
    restAt(pivot, crystalAt);
    addSteadySpin(pivot->data.object.rot_track, 0.0f, 0.0f, 1.0f, 1);
    lib3ds_file_insert_node(file, pivot);

    // Four glass shards ride on the pivot's turn, each spinning on its own.
    const float orbit = 6.0f;
    for (int k = 0; k < 4; ++k) {
        const std::string name = "Shard" + std::to_string(k + 1);
        // Shards are a quarter turn apart and 6 units out, alternately 0.8 above and below; shard
        // 2 rests at about (0, 6, 3.2).
        const float a = kPi / 2 * k;
        const Placement local{orbit * std::cos(a), orbit * std::sin(a), (k % 2 == 0) ? 0.8f : -0.8f};
        // The mesh is stored at the world rest point (pivot plus local offset), while the node's
        // position is the local offset under the pivot.
        const Placement rest{crystalAt.x + local.x, crystalAt.y + local.y, crystalAt.z + local.z};
        lib3ds_file_insert_mesh(file, makeMesh(name, crystal(0.45f, 0.9f), "GLASS", &rest.x));
        Lib3dsNode* node = makeObjectNode(name, id++, pivot->node_id);
        restAt(node, local);
        addSteadySpin(node->data.object.rot_track, 1.0f, (k % 2 == 0) ? 1.0f : -1.0f, 0.5f, 2);
        lib3ds_file_insert_node(file, node);
    }

    Lib3dsNode* crystalNode = makeObjectNode("Crystal", id++, LIB3DS_NO_PARENT);
    // Bob: 4 at frame 0, 4.5 at 50, 4 at 100, 3.5 at 150, back to 4 at 200.
    addPositionKey(crystalNode->data.object.pos_track, 0, 0.0f, 0.0f, kCrystalHeight);
    addPositionKey(crystalNode->data.object.pos_track, kFrames / 4, 0.0f, 0.0f, kCrystalHeight + 0.5f);
    addPositionKey(crystalNode->data.object.pos_track, kFrames / 2, 0.0f, 0.0f, kCrystalHeight);
    addPositionKey(crystalNode->data.object.pos_track, 3 * kFrames / 4, 0.0f, 0.0f, kCrystalHeight - 0.5f);
    addPositionKey(crystalNode->data.object.pos_track, kFrames, 0.0f, 0.0f, kCrystalHeight);
    addSteadySpin(crystalNode->data.object.rot_track, 0.0f, 0.0f, 1.0f, 1);
    lib3ds_file_insert_node(file, crystalNode);

    Lib3dsNode* ringNode = makeObjectNode("Ring", id++, LIB3DS_NO_PARENT);
    restAt(ringNode, crystalAt);
    // Turns are relative to the previous key: +0.35 at 0, then -0.7 (net -0.35), then +0.7 (net
    // +0.35). The ring rocks ±0.35 rad and ends in the pose it starts from.
    addTurnKey(ringNode->data.object.rot_track, 0, 1.0f, 0.3f, 0.0f, 0.35f);
    addTurnKey(ringNode->data.object.rot_track, kFrames / 2, 1.0f, 0.3f, 0.0f, -0.7f);
    addTurnKey(ringNode->data.object.rot_track, kFrames, 1.0f, 0.3f, 0.0f, 0.7f);
    lib3ds_file_insert_node(file, ringNode);

    Lib3dsNode* pedestalNode = makeObjectNode("pedestal", id++, LIB3DS_NO_PARENT);
    restAt(pedestalNode, pedestalAt);
    holdStill(pedestalNode);
    lib3ds_file_insert_node(file, pedestalNode);

    Lib3dsNode* pierNode = makeObjectNode("pier", id++, LIB3DS_NO_PARENT);
    restAt(pierNode, origin);
    holdStill(pierNode);
    lib3ds_file_insert_node(file, pierNode);

    addLights(file);
    // The camera id is taken in its own statement because the order in which function arguments
    // are evaluated is unspecified; this keeps 9 for the camera and 10 for the target.
    const Lib3dsWord cameraId = id++;
    addCamera(file, cameraId, id++);
    return file;
}

// Depth-first over the node tree, indenting two spaces per level. It prints the translation row of
// each node's matrix, which lib3ds_file_eval has filled for the current frame.
void printNodes(Lib3dsNode* node, int depth)
{
    for (; node != nullptr; node = node->next) {
        std::printf("%*snode %-10s type %d id %u  at (%.2f, %.2f, %.2f)\n", depth * 2, "", node->name,
                    node->type, node->node_id, node->matrix[3][0], node->matrix[3][1],
                    node->matrix[3][2]);
        printNodes(node->childs, depth + 1);
    }
}

// Reads the written file back and reports what a player sees: frames, materials and their
// maps, meshes, lights, the first camera and the evaluated camera path.
int verify(const char* path)
{
    // Returns 1 on any failure and frees the loaded file on every exit after a successful load.
    Lib3dsFile* file = lib3ds_file_load(path);
    if (file == nullptr) {
        std::fprintf(stderr, "%s: lib3ds cannot read the file back\n", path);
        return 1;
    }
    std::printf("%s: %d frames\n", path, file->frames);
    for (Lib3dsMaterial* m = file->materials; m != nullptr; m = m->next) {
        std::printf("material %-6s map '%s' shininess %.2f\n", m->name, m->texture1_map.name,
                    m->shininess);
    }
    for (Lib3dsMesh* m = file->meshes; m != nullptr; m = m->next) {
        std::printf("mesh %-8s %4u points %4u texels %4u faces\n", m->name, m->points, m->texels,
                    m->faces);
    }
    for (Lib3dsLight* l = file->lights; l != nullptr; l = l->next) {
        std::printf("light %-7s spot %d at (%.1f, %.1f, %.1f)\n", l->name, l->spot_light,
                    l->position[0], l->position[1], l->position[2]);
    }
    // Later lookups need a camera's name, so a file without one stops here.
    if (file->cameras == nullptr) {
        std::fprintf(stderr, "%s: no camera\n", path);
        lib3ds_file_free(file);
        return 1;
    }
    const char* camera = file->cameras->name;
    // Evaluates frames 0, 50, 100, 150 and 200, printing where the camera and its target are at
    // each.
    for (int frame = 0; frame <= kFrames; frame += kFrames / 4) {
        lib3ds_file_eval(file, static_cast<float>(frame));
        Lib3dsNode* eye = lib3ds_file_node_by_name(file, camera, LIB3DS_CAMERA_NODE);
        Lib3dsNode* target = lib3ds_file_node_by_name(file, camera, LIB3DS_TARGET_NODE);
        if (eye == nullptr || target == nullptr) {
            std::fprintf(stderr, "%s: camera %s lacks its node or target\n", path, camera);
            lib3ds_file_free(file);
            return 1;
        }
        std::printf("frame %3d: camera (%.2f, %.2f, %.2f) target (%.2f, %.2f, %.2f)\n", frame,
                    eye->data.camera.pos[0], eye->data.camera.pos[1], eye->data.camera.pos[2],
                    target->data.target.pos[0], target->data.target.pos[1], target->data.target.pos[2]);
        // The node tree is printed only once, at frame 50.
        if (frame == kFrames / 4) {
            printNodes(file->nodes, 1);
        }
    }
    lib3ds_file_free(file);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // Exit status 2 for wrong usage, 1 for build or write errors, otherwise verify's result.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.3ds\n", argv[0]);
        return 2;
    }
    try {
        Lib3dsFile* file = buildScene();
        const bool saved = lib3ds_file_save(file, argv[1]);
        // Freed before the save result is checked, so the scene is released whether or not the
        // write worked.
        lib3ds_file_free(file);
        if (!saved) {
            std::fprintf(stderr, "%s: lib3ds could not write the file\n", argv[1]);
            return 1;
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", argv[1], error.what());
        return 1;
    }
    // Checks the file on disk as lib3ds reads it back, not the scene still in memory.
    return verify(argv[1]);
}
