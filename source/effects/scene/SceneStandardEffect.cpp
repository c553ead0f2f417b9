#include "effects/scene/SceneStandardEffect.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "effects/Stage.h"
#include "media/Model.h"
#include "media/Texture.h"

namespace {

constexpr std::int32_t stepMilliseconds = 20;

constexpr float lightAmbient[4] = {0.1f, 0.1f, 0.1f, 1.1f};
constexpr float lightDiffuse[4] = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr float lightSpecular[4] = {1.0f, 1.0f, 1.0f, 1.0f};

constexpr float materialAmbient[4] = {0.0f, 0.0f, 0.0f, 1.0f};
constexpr float defaultAmbient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
constexpr float defaultDiffuse[4] = {0.8f, 0.8f, 0.8f, 1.0f};
constexpr float defaultSpecular[4] = {0.0f, 0.0f, 0.0f, 1.0f};

// Binds the material's texture, if it has one that the library knows, and turns texturing on.
void bindMaterialTexture(const Stage& stage, const Model::Material& material)
{
    if (material.textureKey.empty()) {
        return;
    }
    const Texture* texture = stage.findTexture(material.textureKey);
    if (texture == nullptr) {
        return;
    }
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture->glName());
}

// Material calls for one face; true when the face has a material of the file.
bool applyMaterial(const Stage& stage, const Model::Material* material, bool textured)
{
    if (material == nullptr) {
        glMaterialfv(GL_FRONT, GL_AMBIENT, defaultAmbient);
        glMaterialfv(GL_FRONT, GL_DIFFUSE, defaultDiffuse);
        glMaterialfv(GL_FRONT, GL_SPECULAR, defaultSpecular);
        return false;
    }
    glMaterialfv(GL_FRONT, GL_AMBIENT, materialAmbient);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, material->diffuse.data());
    glMaterialfv(GL_FRONT, GL_SPECULAR, material->specular.data());
    glMaterialf(GL_FRONT, GL_SHININESS, std::min(std::pow(2.0f, 10.0f * material->shininess), 128.0f));
    if (textured) {
        bindMaterialTexture(stage, *material);
    }
    return true;
}

// The mesh's calls into the display list being recorded.
void recordMesh(const Stage& stage, const Model::Mesh& mesh)
{
    glMultMatrixf(mesh.toObject.data());
    // Without a coordinate per point a texture would be sampled at whatever coordinate was left
    // current, so such a mesh is drawn untextured.
    const bool textured = mesh.texelPerPoint;
    if (!textured) {
        glDisable(GL_TEXTURE_2D);
    }
    for (const Model::Face& face : mesh.faces) {
        const bool sendTexCoords = applyMaterial(stage, face.material, textured) && textured;
        glBegin(GL_TRIANGLES);
        glNormal3fv(face.normal.data());
        for (std::size_t corner = 0; corner < face.points.size(); ++corner) {
            const std::uint16_t point = face.points[corner];
            if (sendTexCoords) {
                glTexCoord2fv(mesh.texels[point].data());
            }
            glNormal3fv(face.cornerNormals[corner].data());
            glVertex3fv(mesh.points[point].data());
        }
        glEnd();
    }
}

} // namespace

SceneStandardEffect::SceneStandardEffect(EffectHeader header, Model* model, bool lighting, bool wireframe,
                                         Color wireColor)
    : Effect(std::move(header)), model(model), lighting(lighting), wireframe(wireframe), wireColor(wireColor)
{
}

void SceneStandardEffect::render(std::uint32_t time)
{
    step = static_cast<std::uint32_t>((static_cast<std::int64_t>(time) - begin) / stepMilliseconds);
    glColor4f(wireColor.red, wireColor.green, wireColor.blue, 1.0f);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    if (lighting) {
        glEnable(GL_LIGHTING);
    }
    glLoadIdentity();
    glRotatef(-90.0f, 1.0f, 0.0f, 0.0f);
    if (wireframe) {
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        // Two of the script's pixels wide, however large the frame.
        glLineWidth(static_cast<float>(2.0 * stage->scriptScale().y));
    } else {
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    }

    const bool drawn = drawScene();

    glPopMatrix();
    if (lighting) {
        glDisable(GL_LIGHTING);
    }
    glDisable(GL_TEXTURE_2D);
    if (drawn) {
        lastStep = step;
    }
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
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

    glMultMatrixf(model->cameraView().data());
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
    // Lights beyond the implementation's last one would only raise GL errors.
    GLint available = 0;
    glGetIntegerv(GL_MAX_LIGHTS, &available);
    GLint number = 0;
    for (const Model::Light& light : model->lights()) {
        if (number >= available) {
            break;
        }
        const GLenum id = static_cast<GLenum>(GL_LIGHT0 + number);
        ++number;
        glEnable(id);
        glLightfv(id, GL_AMBIENT, lightAmbient);
        glLightfv(id, GL_DIFFUSE, lightDiffuse);
        glLightfv(id, GL_SPECULAR, lightSpecular);
        const float position[4] = {light.position[0], light.position[1], light.position[2], 1.0f};
        glLightfv(id, GL_POSITION, position);
        if (light.spotTarget) {
            const Model::Vector& spot = *light.spotTarget;
            const float direction[3] = {spot[0] - light.position[0], spot[1] - light.position[1],
                                        spot[2] - light.position[2]};
            glLightfv(id, GL_SPOT_DIRECTION, direction);
        }
    }
}

void SceneStandardEffect::drawObject(std::size_t object) const
{
    // Recorded once for the whole run and shared by every effect on the same model; an object
    // without its mesh is tried again next time.
    const std::uint32_t list =
        model->objectList(object, [this](const Model::Mesh& mesh) { recordMesh(*stage, mesh); });
    if (list == 0) {
        return;
    }
    glPushMatrix();
    glMultMatrixf(model->objectMatrix(object).data());
    const Model::Vector pivot = model->objectPivot(object);
    glTranslatef(-pivot[0], -pivot[1], -pivot[2]);
    glCallList(list);
    glPopMatrix();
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
