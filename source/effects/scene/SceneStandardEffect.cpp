#include "effects/scene/SceneStandardEffect.h"

#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <span>
#include <utility>

#include "effects/Stage.h"
#include "media/Model.h"
#include "media/Texture.h"
#include "render/Renderer.h"

namespace {

constexpr KeySpec keys[] = {
    {"model", ValueKind::ModelName},
    {"lighting", ValueKind::Bool},
    {"wireframe", ValueKind::Bool},
    {"wireColor", ValueKind::Colour},
};

constexpr std::int32_t stepMilliseconds = 20;

constexpr render::Rgba lightAmbient{0.1f, 0.1f, 0.1f, 1.1f};
constexpr render::Rgba lightDiffuse{1.0f, 1.0f, 1.0f, 1.0f};
constexpr render::Rgba lightSpecular{1.0f, 1.0f, 1.0f, 1.0f};

constexpr render::Rgba materialAmbient{0.0f, 0.0f, 0.0f, 1.0f};
// GL's initial material, for faces that name none of the file's.
const render::Material defaultMaterial{};

render::Matrix matrixOf(const Model::Matrix& matrix) { return glm::make_mat4(matrix.data()); }

render::Rgba rgbaOf(const std::array<float, 4>& components)
{
    return {components[0], components[1], components[2], components[3]};
}

// Binds the material's texture, if it has one that the library knows, and turns texturing on.
void bindMaterialTexture(render::Renderer& renderer, const Stage& stage, const Model::Material& material)
{
    if (material.textureKey.empty()) {
        return;
    }
    const Texture* texture = stage.findTexture(material.textureKey);
    if (texture == nullptr) {
        return;
    }
    renderer.enable(render::Capability::Texture2D);
    texture->bind();
}

// The face's material over the one in force, which keeps what the face does not set (the
// emission, and the shininess of a face without a material of the file).
render::Material faceMaterial(const Model::Material* material, render::Material inForce)
{
    if (material == nullptr) {
        inForce.ambient = defaultMaterial.ambient;
        inForce.diffuse = defaultMaterial.diffuse;
        inForce.specular = defaultMaterial.specular;
        return inForce;
    }
    inForce.ambient = materialAmbient;
    inForce.diffuse = rgbaOf(material->diffuse);
    inForce.specular = rgbaOf(material->specular);
    inForce.shininess = std::min(std::pow(2.0f, 10.0f * material->shininess), 128.0f);
    return inForce;
}

void drawFace(render::Renderer& renderer, const Model::Mesh& mesh, const Model::Face& face, bool sendTexCoords)
{
    renderer.begin(render::Primitive::Triangles);
    for (std::size_t corner = 0; corner < face.points.size(); ++corner) {
        const std::uint16_t point = face.points[corner];
        if (sendTexCoords) {
            renderer.texCoord(mesh.texels[point][0], mesh.texels[point][1]);
        }
        const Model::Vector& normal = face.cornerNormals[corner];
        renderer.normal(normal[0], normal[1], normal[2]);
        const Model::Vector& position = mesh.points[point];
        renderer.vertex(position[0], position[1], position[2]);
    }
    renderer.end();
}

// What the mesh draws, into the renderer's recording. Its matrix (toObject) is not recorded: the
// caller applies it before each replay.
void recordMesh(const Stage& stage, const Model::Mesh& mesh)
{
    render::Renderer& renderer = render::current();
    // Without a coordinate per point a texture would be sampled at whatever coordinate was left
    // current, so such a mesh is drawn untextured.
    const bool textured = mesh.texelPerPoint;
    if (!textured) {
        renderer.disable(render::Capability::Texture2D);
    }
    render::Material material = renderer.currentMaterial();
    for (const Model::Face& face : mesh.faces) {
        material = faceMaterial(face.material, material);
        renderer.material(material);
        if (textured && face.material != nullptr) {
            bindMaterialTexture(renderer, stage, *face.material);
        }
        drawFace(renderer, mesh, face, textured && face.material != nullptr);
    }
}

} // namespace

constinit const EffectDescriptor SceneStandardEffect::descriptor{
    .type = {.keyword = "scene_standard", .keys = keys},
    .carriesState = false,
    .make = [](EffectHeader header, const EffectValues& values) -> std::unique_ptr<Effect> {
        return std::make_unique<SceneStandardEffect>(std::move(header), values.model("model"), values.flag("lighting"),
                                                     values.flag("wireframe"), values.color("wireColor"));
    },
};

SceneStandardEffect::SceneStandardEffect(EffectHeader header, Model* model, bool lighting, bool wireframe,
                                         Color wireColor)
    : Effect(std::move(header)), model(model), lighting(lighting), wireframe(wireframe), wireColor(wireColor)
{
}

void SceneStandardEffect::render(std::uint32_t time)
{
    step = static_cast<std::uint32_t>((static_cast<std::int64_t>(time) - begin) / stepMilliseconds);
    render::Renderer& renderer = render::current();
    renderer.color(wireColor.red, wireColor.green, wireColor.blue, 1.0f);
    renderer.pushMatrix();
    renderer.matrixMode(render::MatrixMode::ModelView);
    if (lighting) {
        renderer.enable(render::Capability::Lighting);
    }
    renderer.loadIdentity();
    renderer.rotate(-90.0f, 1.0f, 0.0f, 0.0f);
    renderer.wireframe(wireframe);
    if (wireframe) {
        // Two of the script's pixels wide, however large the frame.
        renderer.lineWidth(static_cast<float>(2.0 * stage->scriptScale().y));
    }

    const bool drawn = drawScene();

    renderer.popMatrix();
    if (lighting) {
        renderer.disable(render::Capability::Lighting);
    }
    renderer.disable(render::Capability::Texture2D);
    if (drawn) {
        lastStep = step;
    }
    renderer.wireframe(false);
}

bool SceneStandardEffect::drawScene()
{
    if (model == nullptr || !model->hasView()) {
        return false;
    }
    if (resync) {
        resyncFrame();
    }
    setUpLights();

    render::current().multMatrix(matrixOf(model->cameraView()));
    for (std::size_t object = 0; object < model->objectCount(); ++object) {
        drawObject(object);
    }

    advanceFrame();
    // After drawing: the next render shows the pose evaluated now.
    model->poseAt(frame);
    return true;
}

void SceneStandardEffect::setUpLights() const
{
    render::Renderer& renderer = render::current();
    // Lights beyond the renderer's last one are left out. A spotlight's aim is not given: with
    // the cutoff at its default of 180 degrees GL ignored the spot direction, so every light
    // shines all round.
    const std::span<const Model::Light> lights = model->lights();
    const std::size_t count = std::min(lights.size(), static_cast<std::size_t>(render::LightCount));
    for (std::size_t number = 0; number < count; ++number) {
        const int index = static_cast<int>(number);
        const Model::Vector& position = lights[number].position;
        render::Light light;
        light.ambient = lightAmbient;
        light.diffuse = lightDiffuse;
        light.specular = lightSpecular;
        renderer.enableLight(index, true);
        renderer.light(index, light);
        renderer.lightPosition(index, {position[0], position[1], position[2], 1.0f});
    }
}

void SceneStandardEffect::drawObject(std::size_t object) const
{
    // Recorded once for the whole run and shared by every effect on the same model; an object
    // without its mesh is tried again next time.
    const render::Mesh* mesh =
        model->objectMesh(object, [this](const Model::Mesh& read) { recordMesh(*stage, read); });
    if (mesh == nullptr) {
        return;
    }
    render::Renderer& renderer = render::current();
    renderer.pushMatrix();
    renderer.multMatrix(matrixOf(model->objectMatrix(object)));
    const Model::Vector pivot = model->objectPivot(object);
    renderer.translate(-pivot[0], -pivot[1], -pivot[2]);
    renderer.multMatrix(matrixOf(model->meshToObject(object)));
    renderer.drawMesh(*mesh);
    renderer.popMatrix();
}

void SceneStandardEffect::timeJumped(std::uint32_t) { resync = true; }

void SceneStandardEffect::resyncFrame()
{
    // A run rendering every step draws, at step s, the pose of frame s - 1 and then advances
    // to frame s; the frame wraps to 0 after the last, so it counts modulo frames + 1.
    lastStep = step == 0 ? 0 : step - 1;
    const std::uint32_t cycle = static_cast<std::uint32_t>(model->lastFrame()) + 1;
    frame = static_cast<float>(lastStep % cycle);
    model->poseAt(frame);
    resync = false;
}

void SceneStandardEffect::advanceFrame()
{
    // One frame per render at most: a slow frame rate slows the animation, a jump in time
    // does not jump it.
    if (step > lastStep) {
        frame += 1.0f;
        if (frame > static_cast<float>(model->lastFrame())) {
            frame = 0.0f;
        }
    }
}
