/*
 * Builds the small 3DS scene described in SceneFixture.h in memory with lib3ds and saves it. write
 * creates the file and inserts the two materials, then four meshes, the lights and the camera.
 * Camera and target keyframe nodes are added only on request. Last come the object nodes, parent
 * before child. The anonymous-namespace helpers each allocate one lib3ds object, fill it, and
 * either return it or insert it into the file. The file is held by a unique_ptr with FileDeleter,
 * so lib3ds_file_free runs on every return from write, whether or not the save succeeded.
 */
#include "SceneFixture.h"

#include <lib3ds/camera.h>
#include <lib3ds/file.h>
#include <lib3ds/light.h>
#include <lib3ds/material.h>
#include <lib3ds/matrix.h>
#include <lib3ds/mesh.h>
#include <lib3ds/node.h>
#include <lib3ds/tracks.h>

#include <array>
#include <cstring>
#include <memory>

namespace scene_fixture {
namespace {

using Point = std::array<float, 3>;

struct FileDeleter {
    void operator()(Lib3dsFile* file) const { lib3ds_file_free(file); }
};

void copyName(char (&target)[64], const char* name)
{
    // strncpy leaves the target unterminated when the name fills it, so the last byte is forced to
    // NUL. Longer names are cut to 63 characters.
    std::strncpy(target, name, sizeof target - 1);
    target[sizeof target - 1] = '\0';
}

void setVector(Lib3dsVector target, const Point& value)
{
    for (int i = 0; i < 3; ++i) {
        target[i] = value[static_cast<std::size_t>(i)];
    }
}

void addPositionKey(Lib3dsLin3Track& track, int frame, const Point& position)
{
    Lib3dsLin3Key* key = lib3ds_lin3_key_new();
    // One key at the given frame. Two keys on a track let lib3ds interpolate between them.
    key->tcb.frame = frame;
    setVector(key->value, position);
    lib3ds_lin3_track_insert(&track, key);
}

void addRollKey(Lib3dsLin1Track& track, float value)
{
    Lib3dsLin1Key* key = lib3ds_lin1_key_new();
    // A single key at frame 0 holds the value for the whole scene. Besides roll, it also carries
    // the camera's field of view.
    key->tcb.frame = 0;
    key->value = value;
    lib3ds_lin1_track_insert(&track, key);
}

// An object node that stays unrotated and unscaled; its position follows the given keys.
Lib3dsNode* objectNode(const char* name, int id, int parentId, const Point& start, const Point& finish)
{
    Lib3dsNode* node = lib3ds_node_new_object();
    copyName(node->name, name);
    node->node_id = static_cast<Lib3dsWord>(id);
    node->parent_id = static_cast<Lib3dsWord>(parentId);
    Lib3dsObjectData& object = node->data.object;
    addPositionKey(object.pos_track, 0, start);
    // A static node gets one key. A moving node gets a second at the last frame, sceneFrames.
    if (finish != start) {
        addPositionKey(object.pos_track, sceneFrames, finish);
    }
    Lib3dsQuatKey* rotation = lib3ds_quat_key_new();
    rotation->tcb.frame = 0;
    // A zero angle about a non-zero axis gives the identity rotation, and the axis keeps the key
    // well formed.
    rotation->axis[2] = 1.0f;
    rotation->angle = 0.0f;
    lib3ds_quat_track_insert(&object.rot_track, rotation);
    Lib3dsLin3Key* scale = lib3ds_lin3_key_new();
    scale->tcb.frame = 0;
    // Unit scale, so the node only translates.
    setVector(scale->value, {1.0f, 1.0f, 1.0f});
    lib3ds_lin3_track_insert(&object.scl_track, scale);
    return node;
}

Lib3dsMaterial* material(const char* name, const Point& diffuse, float shininess, const char* map)
{
    Lib3dsMaterial* result = lib3ds_material_new();
    copyName(result->name, name);
    for (int i = 0; i < 3; ++i) {
        result->ambient[i] = 0.0f;
        result->diffuse[i] = diffuse[static_cast<std::size_t>(i)];
        // A grey specular on every material, with alpha 1 on all three colours.
        result->specular[i] = 0.5f;
    }
    result->ambient[3] = result->diffuse[3] = result->specular[3] = 1.0f;
    result->shininess = shininess;
    // A null map leaves texture1_map as lib3ds_material_new set it. Otherwise the map is named and
    // applied at full strength.
    if (map != nullptr) {
        copyName(result->texture1_map.name, map);
        result->texture1_map.percent = 1.0f;
    }
    return result;
}

void setFace(Lib3dsFace& face, const char* materialName, int a, int b, int c)
{
    copyName(face.material, materialName);
    face.points[0] = static_cast<Lib3dsWord>(a);
    face.points[1] = static_cast<Lib3dsWord>(b);
    face.points[2] = static_cast<Lib3dsWord>(c);
}

// Corners of the cube: bit 0 of the index is x, bit 1 y, bit 2 z.
Lib3dsMesh* boxMesh()
{
    Lib3dsMesh* mesh = lib3ds_mesh_new("Box");
    lib3ds_matrix_identity(mesh->matrix);
    lib3ds_mesh_new_point_list(mesh, 8);
    for (int corner = 0; corner < 8; ++corner) {
        // For example, corner 5 (bits 0 and 2) is (1, -1, 1).
        setVector(mesh->pointL[corner].pos, {corner & 1 ? 1.0f : -1.0f, corner & 2 ? 1.0f : -1.0f,
                                             corner & 4 ? 1.0f : -1.0f});
    }
    // Two triangles per side, wound counter-clockwise seen from outside.
    constexpr int sides[6][4] = {
        {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}, {0, 2, 3, 1}, {4, 5, 7, 6},
    };
    // Twelve faces: six sides, each quad split into (c0, c1, c2) and (c0, c2, c3). This keeps the
    // winding of the quad's corner order.
    lib3ds_mesh_new_face_list(mesh, 12);
    for (int side = 0; side < 6; ++side) {
        const int* c = sides[side];
        // The side facing the camera names the textured material, though the box has no
        // texture coordinates.
        const char* materialName = side == 0 ? "Skin" : "Matte";
        setFace(mesh->faceL[side * 2], materialName, c[0], c[1], c[2]);
        setFace(mesh->faceL[side * 2 + 1], materialName, c[0], c[2], c[3]);
    }
    return mesh;
}

// A square in the plane y = 0 from x left to left + 2 and z -1 to 1, facing -y, with texture
// coordinates, all its faces in one material.
Lib3dsMesh* squareMesh(const char* name, float left, const char* materialName)
{
    Lib3dsMesh* mesh = lib3ds_mesh_new(name);
    lib3ds_matrix_identity(mesh->matrix);
    lib3ds_mesh_new_point_list(mesh, 4);
    // The texel list matches the point list one to one, which is what the box lacks.
    lib3ds_mesh_new_texel_list(mesh, 4);
    constexpr float corners[4][2] = {{0.0f, -1.0f}, {2.0f, -1.0f}, {2.0f, 1.0f}, {0.0f, 1.0f}};
    for (int i = 0; i < 4; ++i) {
        setVector(mesh->pointL[i].pos, {left + corners[i][0], 0.0f, corners[i][1]});
        // u runs 0 to 1 across the 2-unit width. v is 0 on the z -1 edge and 1 on the z 1 edge.
        mesh->texelL[i][0] = corners[i][0] / 2.0f;
        mesh->texelL[i][1] = corners[i][1] > 0.0f ? 1.0f : 0.0f;
    }
    lib3ds_mesh_new_face_list(mesh, 2);
    setFace(mesh->faceL[0], materialName, 0, 1, 2);
    setFace(mesh->faceL[1], materialName, 0, 2, 3);
    return mesh;
}

// A mesh under the dummy's name, which the player must never draw: a wall behind everything
// else that would fill the view.
Lib3dsMesh* dummyWall()
{
    Lib3dsMesh* mesh = lib3ds_mesh_new("$$$DUMMY");
    lib3ds_matrix_identity(mesh->matrix);
    lib3ds_mesh_new_point_list(mesh, 4);
    constexpr float corners[4][2] = {{-50.0f, -50.0f}, {50.0f, -50.0f}, {50.0f, 50.0f}, {-50.0f, 50.0f}};
    for (int i = 0; i < 4; ++i) {
        // A 100 x 100 square at y 20, beyond the origin as seen from the camera at y -10, large
        // enough to fill the view.
        setVector(mesh->pointL[i].pos, {corners[i][0], 20.0f, corners[i][1]});
    }
    lib3ds_mesh_new_face_list(mesh, 2);
    setFace(mesh->faceL[0], "Matte", 0, 1, 2);
    setFace(mesh->faceL[1], "Matte", 0, 2, 3);
    return mesh;
}

void addCamera(Lib3dsFile& file, const Point& position, const Point& target)
{
    Lib3dsCamera* camera = lib3ds_camera_new(cameraName);
    setVector(camera->position, position);
    setVector(camera->target, target);
    // A 45 degree field of view. Both the camera and its nodes carry the shared cameraName.
    camera->fov = 45.0f;
    lib3ds_file_insert_camera(&file, camera);
}

void addCameraNodes(Lib3dsFile& file, const Point& position, const Point& target)
{
    Lib3dsNode* cameraNode = lib3ds_node_new_camera();
    copyName(cameraNode->name, cameraName);
    // Ids 3 and 4 stay clear of the object node ids 0, 1, 2 and 5 that write assigns.
    cameraNode->node_id = 3;
    cameraNode->parent_id = LIB3DS_NO_PARENT;
    addPositionKey(cameraNode->data.camera.pos_track, 0, position);
    addRollKey(cameraNode->data.camera.roll_track, 0.0f);
    addRollKey(cameraNode->data.camera.fov_track, 45.0f);
    lib3ds_file_insert_node(&file, cameraNode);

    Lib3dsNode* targetNode = lib3ds_node_new_target();
    // The target node carries the camera's name as well.
    copyName(targetNode->name, cameraName);
    targetNode->node_id = 4;
    targetNode->parent_id = LIB3DS_NO_PARENT;
    addPositionKey(targetNode->data.target.pos_track, 0, target);
    lib3ds_file_insert_node(&file, targetNode);
}

void addLights(Lib3dsFile& file)
{
    Lib3dsLight* omni = lib3ds_light_new("Omni01");
    setVector(omni->color, {1.0f, 1.0f, 1.0f});
    setVector(omni->position, {5.0f, -5.0f, 5.0f});
    lib3ds_file_insert_light(&file, omni);

    Lib3dsLight* spot = lib3ds_light_new("Spot01");
    setVector(spot->color, {1.0f, 1.0f, 1.0f});
    setVector(spot->position, {0.0f, -8.0f, 8.0f});
    spot->spot_light = LIB3DS_TRUE;
    // Aims the spot at the origin. The hot spot and falloff below are the cone angles in degrees.
    setVector(spot->spot, {0.0f, 0.0f, 0.0f});
    spot->hot_spot = 30.0f;
    spot->fall_off = 45.0f;
    lib3ds_file_insert_light(&file, spot);
}

} // namespace

bool write(const std::string& path, bool cameraNodes, float tileMeshRise)
{
    std::unique_ptr<Lib3dsFile, FileDeleter> file(lib3ds_file_new());
    // The animation spans frames 0 to sceneFrames, with the active segment covering all of it.
    file->frames = sceneFrames;
    file->segment_from = 0;
    file->segment_to = sceneFrames;

    // Materials go in first, so the faces' material names refer to materials already in the file.
    lib3ds_file_insert_material(file.get(), material("Matte", {0.2f, 0.4f, 0.8f}, 0.3f, nullptr));
    lib3ds_file_insert_material(file.get(), material("Skin", {1.0f, 1.0f, 1.0f}, skinShininess, textureMapName));
    lib3ds_file_insert_mesh(file.get(), boxMesh());
    lib3ds_file_insert_mesh(file.get(), squareMesh("Panel", 3.0f, "Skin"));
    Lib3dsMesh* tile = squareMesh("Tile", -5.0f, "Matte");
    // Only the mesh matrix is raised. The points stay where squareMesh put them.
    lib3ds_matrix_translate_xyz(tile->matrix, 0.0f, 0.0f, tileMeshRise);
    lib3ds_file_insert_mesh(file.get(), tile);
    lib3ds_file_insert_mesh(file.get(), dummyWall());
    addLights(*file);
    const Point cameraPosition{0.0f, -10.0f, 0.0f};
    const Point cameraTarget{0.0f, 0.0f, 0.0f};
    addCamera(*file, cameraPosition, cameraTarget);
    if (cameraNodes) {
        addCameraNodes(*file, cameraPosition, cameraTarget);
    }

    // Parents are inserted before their children so that lib3ds can hang them below.
    const Point origin{0.0f, 0.0f, 0.0f};
    // The dummy is the root, with id 0 and no parent. Box rises from the origin to z boxRise over
    // the scene.
    lib3ds_file_insert_node(file.get(), objectNode("$$$DUMMY", 0, LIB3DS_NO_PARENT, origin, origin));
    lib3ds_file_insert_node(file.get(), objectNode("Box", 1, 0, origin, {0.0f, 0.0f, boxRise}));
    lib3ds_file_insert_node(file.get(), objectNode("Panel", 2, 0, origin, origin));
    // Tile's parent is Panel (id 2), inserted just before it.
    lib3ds_file_insert_node(file.get(), objectNode("Tile", 5, 2, origin, origin));

    // True only when lib3ds reports that the save succeeded.
    return lib3ds_file_save(file.get(), path.c_str()) == LIB3DS_TRUE;
}

} // namespace scene_fixture
