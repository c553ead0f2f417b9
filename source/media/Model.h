#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "media/NameLibrary.h"

struct Lib3dsFile;
struct Lib3dsNode;
class Texture;

namespace render {
class Mesh;
}

// A 3DS model with its keyframe animation. It owns what lib3ds read and the meshes that scenes
// record of its objects, so every effect showing it shares them.
class Model {
public:
    // A 4 x 4 matrix, column-major.
    using Matrix = std::array<float, 16>;
    using Vector = std::array<float, 3>;

    // A light as the file places it.
    struct Light {
        Vector position;
        // Spotlights only: the point the light aims at.
        std::optional<Vector> spotTarget;
    };

    struct Material {
        std::string name;
        std::array<float, 4> diffuse;
        std::array<float, 4> specular;
        // 0 to 1, as the file gives it.
        float shininess = 0.0f;
        // The name of the library texture that shows the material's texture map; empty when none.
        std::string textureKey;
    };

    struct Face {
        std::array<std::uint16_t, 3> points;
        // Null when the face names no material of the file.
        const Material* material = nullptr;
        Vector normal;
        // The smoothed normal at each corner.
        std::array<Vector, 3> cornerNormals;
    };

    // An object's mesh as the file gives it, to be recorded. Its points are in world space.
    struct Mesh {
        // Takes the points into the object's own space, which the object node's matrix places.
        Matrix toObject;
        std::vector<Vector> points;
        // Texture coordinates, by point; meaningful only when every point has one.
        std::vector<std::array<float, 2>> texels;
        bool texelPerPoint = false;
        std::vector<Face> faces;
    };

    Model(std::string name, std::string file, std::string texturesPath);
    // Deletes the recorded meshes: its owner goes while the GL context lives.
    ~Model();
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;

    // Reads the 3DS file from the directory tree, resolves the materials' texture keys against
    // the library's files, takes the first camera and poses the model at frame 0. False (after
    // its message) when the file cannot be read or has no camera; the model then holds nothing.
    // Loading again first drops all that the last load and the scenes left.
    bool load(const NameLibrary<Texture>& textures);

    // Poses every node of the animation at the frame.
    void poseAt(float frame);
    // The animation runs from frame 0 up to and including this one.
    std::int32_t lastFrame() const;

    // The first camera's, which the scene is seen through; empty when not loaded.
    const std::string& cameraName() const { return camera; }
    // True when loaded with keyframe nodes for the first camera and its target: what a view needs.
    bool hasView() const { return cameraNode != nullptr && targetNode != nullptr; }
    // The view from the first camera at its target in the current pose; only when hasView().
    Matrix cameraView() const;

    std::span<const Light> lights() const { return modelLights; }
    std::span<const Material> materials() const { return modelMaterials; }

    // The object nodes a scene draws, by index in drawing order: every node's children before the
    // node. Dummy nodes, which only group others, are left out.
    std::size_t objectCount() const { return objects.size(); }
    std::optional<std::size_t> findObject(std::string_view objectName) const;
    // The object's matrix in the current pose, and the pivot it turns about.
    Matrix objectMatrix(std::size_t object) const;
    Vector objectPivot(std::size_t object) const;
    // The mesh that draws the object: what `record` draws of the file's mesh the first time,
    // recorded by the current renderer, then kept. Null when the file has no mesh of the
    // object's name.
    const render::Mesh* objectMesh(std::size_t object, const std::function<void(const Mesh&)>& record);
    // The mesh recorded so far; null before.
    const render::Mesh* recordedMesh(std::size_t object) const { return objects.at(object).mesh.get(); }
    // Takes the recorded mesh's points into the object's own space (Mesh::toObject): a mesh
    // records no matrix, so whoever draws it applies this first. The identity before recording.
    Matrix meshToObject(std::size_t object) const { return objects.at(object).toObject; }

    std::string name;
    std::string file;
    std::string texturesPath;

private:
    struct Object {
        explicit Object(Lib3dsNode* node);
        ~Object();
        Object(Object&&) noexcept;
        Object& operator=(Object&&) noexcept;

        Lib3dsNode* node;
        std::unique_ptr<render::Mesh> mesh;
        Matrix toObject;
    };

    // Back to the state of a model never loaded.
    void reset();
    void readMaterials(const NameLibrary<Texture>& textures);
    void readLights();

    Lib3dsFile* file3ds = nullptr;
    std::string camera;
    Lib3dsNode* cameraNode = nullptr;
    Lib3dsNode* targetNode = nullptr;
    std::vector<Material> modelMaterials;
    std::vector<Light> modelLights;
    std::vector<Object> objects;
};

using ModelLibrary = NameLibrary<Model>;
