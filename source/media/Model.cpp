/*
 * Loads a 3DS scene through lib3ds and exposes its camera, lights, materials and object nodes to a
 * renderer. load frees any earlier file, reads the bytes, requires a camera, copies materials and
 * lights into the model's own records, finds the camera and target nodes by the camera's name,
 * collects the drawable object nodes, and poses the scene at frame 0. poseAt re-evaluates the
 * animation, and the camera and object matrices are read from the nodes afterwards. objectMesh
 * builds each object's render mesh on first use and keeps it. The Object records and the node
 * pointers all point into the owned file3ds, which reset frees last.
 */
#include "media/Model.h"

#include <lib3ds/camera.h>
#include <lib3ds/file.h>
#include <lib3ds/light.h>
#include <lib3ds/material.h>
#include <lib3ds/matrix.h>
#include <lib3ds/mesh.h>
#include <lib3ds/node.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>

#include "media/DataSource.h"
#include "media/ModelReading.h"
#include "media/Texture.h"
#include "platform/MessageBox.h"
#include "render/Mesh.h"
#include "render/Renderer.h"

namespace {

// 3DS names its grouping nodes so; they carry no mesh of their own to draw.
constexpr const char* dummyNodeName = "$$$DUMMY";

// Shows the error box and always returns false, so callers can return its result directly.
bool reportUnreadable(const std::string& file, const std::string& reason)
{
    platform::showMessage("ERROR", "Cannot read the model file \"" + file + "\": " + reason,
                          platform::MessageIcon::Exclamation);
    return false;
}

std::string lowerCase(std::string text)
{
    // The cast to unsigned char keeps tolower defined for bytes above 127.
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

Model::Vector vector(const Lib3dsVector value)
{
    return {value[0], value[1], value[2]};
}

Model::Matrix flat(const Lib3dsMatrix matrix)
{
    Model::Matrix result;
    std::copy(&matrix[0][0], &matrix[0][0] + result.size(), result.begin());
    return result;
}

// The name of the texture whose file the map's path names; "" when none does.
std::string textureKeyOf(const Lib3dsMaterial& material, const std::string& texturesPath,
                         const NameLibrary<Texture>& textures)
{
    // Only the first texture map is looked at, and an empty name means the material is untextured.
    const char* mapName = material.texture1_map.name;
    if (mapName[0] == '\0') {
        return "";
    }
    // Texture files are named in the script as this path reads, lower case included.
    const std::string path = lowerCase(texturesPath + "\\" + mapName);
    // Linear scan, and the first texture whose file equals the built path wins. For example,
    // "Data\Tex" and "WOOD.JPG" give "data\tex\wood.jpg".
    for (const auto& [textureName, texture] : textures) {
        if (texture->file == path) {
            return texture->name;
        }
    }
    return "";
}

// Children before their parent, as a scene draws them: node matrices are absolute, so no
// child needs anything of its parent.
void collectObjects(Lib3dsNode* first, std::vector<Lib3dsNode*>& objects)
{
    // Follows siblings through next and recurses into childs before adding the node itself. Only
    // object nodes not named as dummies are kept.
    for (Lib3dsNode* node = first; node != nullptr; node = node->next) {
        collectObjects(node->childs, objects);
        if (node->type == LIB3DS_OBJECT_NODE && std::strcmp(node->name, dummyNodeName) != 0) {
            objects.push_back(node);
        }
    }
}

constexpr Model::Matrix identity{1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f,
                                 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};

} // namespace

// Until objectMesh builds the mesh, toObject stays the identity.
Model::Object::Object(Lib3dsNode* node) : node(node), toObject(identity) {}
Model::Object::~Object() = default;
Model::Object::Object(Object&&) noexcept = default;
Model::Object& Model::Object::operator=(Object&&) noexcept = default;

Model::Model(std::string name, std::string file, std::string texturesPath)
    : name(std::move(name)), file(std::move(file)), texturesPath(std::move(texturesPath))
{
}

Model::~Model()
{
    reset();
}

void Model::reset()
{
    // The Object records, whose nodes point into file3ds, are cleared before the file is freed.
    objects.clear();
    modelLights.clear();
    modelMaterials.clear();
    cameraNode = nullptr;
    targetNode = nullptr;
    camera.clear();
    if (file3ds != nullptr) {
        lib3ds_file_free(file3ds);
        file3ds = nullptr;
    }
}

bool Model::load(const NameLibrary<Texture>& textures)
{
    reset();
    // Model files are always read from the directory tree.
    std::string reason;
    // A missing or unreadable file is reported and load returns false with the model empty.
    const std::optional<DataFile> bytes = readDataFile(file, false, &reason);
    if (!bytes) {
        return reportUnreadable(file, reason);
    }
    file3ds = loadModelBytes({bytes->data(), bytes->size}, reason);
    if (file3ds == nullptr) {
        return reportUnreadable(file, reason);
    }
    // cameraView needs the camera, so a file without one is freed and refused.
    if (file3ds->cameras == nullptr) {
        reset();
        return reportUnreadable(file, "it has no camera");
    }
    readMaterials(textures);
    readLights();
    // Only the first camera in the file's list is used. Its camera node and target node share its
    // name.
    camera = file3ds->cameras->name;
    cameraNode = lib3ds_file_node_by_name(file3ds, camera.c_str(), LIB3DS_CAMERA_NODE);
    targetNode = lib3ds_file_node_by_name(file3ds, camera.c_str(), LIB3DS_TARGET_NODE);
    std::vector<Lib3dsNode*> objectNodes;
    collectObjects(file3ds->nodes, objectNodes);
    for (Lib3dsNode* node : objectNodes) {
        objects.emplace_back(node);
    }
    // Evaluating frame 0 gives every node matrix a value before anything asks for one.
    poseAt(0.0f);
    return true;
}

void Model::readMaterials(const NameLibrary<Texture>& textures)
{
    for (const Lib3dsMaterial* material = file3ds->materials; material != nullptr; material = material->next) {
        // modelMaterials follows the file's material order, which materialOf relies on to match
        // them by index.
        Model::Material& read = modelMaterials.emplace_back();
        read.name = material->name;
        std::copy(std::begin(material->diffuse), std::end(material->diffuse), read.diffuse.begin());
        std::copy(std::begin(material->specular), std::end(material->specular), read.specular.begin());
        read.shininess = material->shininess;
        read.textureKey = textureKeyOf(*material, texturesPath, textures);
    }
}

void Model::readLights()
{
    for (const Lib3dsLight* light = file3ds->lights; light != nullptr; light = light->next) {
        Model::Light& read = modelLights.emplace_back();
        read.position = vector(light->position);
        // spotTarget is set only for spot lights, so other lights leave it empty.
        if (light->spot_light) {
            read.spotTarget = vector(light->spot);
        }
    }
}

void Model::poseAt(float frame)
{
    if (file3ds != nullptr) {
        // Before any load this does nothing.
        lib3ds_file_eval(file3ds, frame);
    }
}

std::int32_t Model::lastFrame() const
{
    // With no file loaded the animation counts as 0 frames long.
    return file3ds == nullptr ? 0 : file3ds->frames;
}

Model::Matrix Model::cameraView() const
{
    Lib3dsMatrix view;
    // Uses the camera and target positions from the last poseAt.
    lib3ds_matrix_camera(view, cameraNode->data.camera.pos, targetNode->data.target.pos, cameraNode->data.camera.roll);
    return flat(view);
}

std::optional<std::size_t> Model::findObject(std::string_view objectName) const
{
    for (std::size_t i = 0; i < objects.size(); ++i) {
        // Linear search, and the first object with that node name is the one returned.
        if (objects[i].node->name == objectName) {
            return i;
        }
    }
    return std::nullopt;
}

Model::Matrix Model::objectMatrix(std::size_t object) const
{
    // at() throws for an index past the last object.
    return flat(objects.at(object).node->matrix);
}

Model::Vector Model::objectPivot(std::size_t object) const
{
    return vector(objects.at(object).node->data.object.pivot);
}

namespace {

// The material a face names, among the model's, which are in the file's order.
const Model::Material* materialOf(Lib3dsFile& file, const Lib3dsFace& face, std::span<const Model::Material> materials)
{
    // An unknown material name gives null, which no list entry equals, so the face gets no
    // material.
    const Lib3dsMaterial* named = lib3ds_file_material_by_name(&file, face.material);
    std::size_t index = 0;
    // Walks the file's list alongside an index, because modelMaterials has the same order.
    for (const Lib3dsMaterial* material = file.materials; material != nullptr; material = material->next, ++index) {
        if (material == named) {
            return &materials[index];
        }
    }
    return nullptr;
}

Model::Mesh meshOf(Lib3dsFile& file, Lib3dsMesh& mesh, std::span<const Model::Material> materials)
{
    Model::Mesh result;
    Lib3dsMatrix toObject;
    lib3ds_matrix_copy(toObject, mesh.matrix);
    // toObject is the inverse of the mesh matrix, so it maps the mesh's points back into object
    // space.
    lib3ds_matrix_inv(toObject);
    result.toObject = flat(toObject);
    for (Lib3dsDword p = 0; p < mesh.points; ++p) {
        result.points.push_back(vector(mesh.pointL[p].pos));
    }
    for (Lib3dsDword t = 0; mesh.texelL != nullptr && t < mesh.texels; ++t) {
        result.texels.push_back({mesh.texelL[t][0], mesh.texelL[t][1]});
    }
    // Texels are per point only when the list exists and has at least one texel for every point.
    result.texelPerPoint = mesh.texelL != nullptr && mesh.texels >= mesh.points;

    // An array of arrays, not a vector of them: libc++ 14 cannot make a vector of float[3].
    const auto normals = std::make_unique<Lib3dsVector[]>(static_cast<std::size_t>(mesh.faces) * 3);
    // lib3ds fills three normals per face, one per corner, so face f's corners are at f*3, f*3+1
    // and f*3+2.
    lib3ds_mesh_calculate_normals(&mesh, normals.get());
    for (Lib3dsDword f = 0; f < mesh.faces; ++f) {
        const Lib3dsFace& face = mesh.faceL[f];
        Model::Face& read = result.faces.emplace_back();
        std::copy(std::begin(face.points), std::end(face.points), read.points.begin());
        read.material = materialOf(file, face, materials);
        read.normal = vector(face.normal);
        for (std::size_t corner = 0; corner < 3; ++corner) {
            read.cornerNormals[corner] = vector(normals[f * 3 + corner]);
        }
    }
    return result;
}

} // namespace

const render::Mesh* Model::objectMesh(std::size_t object, const std::function<void(const Model::Mesh&)>& record)
{
    Object& drawn = objects.at(object);
    // A built mesh is kept and returned on every later call.
    if (drawn.mesh) {
        return drawn.mesh.get();
    }
    Lib3dsMesh* mesh = lib3ds_file_mesh_by_name(file3ds, drawn.node->name);
    // No mesh of that name gives null. Nothing is cached, so the lookup runs again on the next
    // call.
    if (mesh == nullptr) {
        return nullptr;
    }
    const Model::Mesh read = meshOf(*file3ds, *mesh, modelMaterials);
    render::Renderer& renderer = render::current();
    // record issues its drawing between beginMesh and endMesh, and that drawing becomes the
    // object's render mesh.
    renderer.beginMesh();
    record(read);
    drawn.mesh = renderer.endMesh();
    // toObject is stored only once the mesh exists, and before that it is the identity.
    drawn.toObject = read.toObject;
    return drawn.mesh.get();
}
