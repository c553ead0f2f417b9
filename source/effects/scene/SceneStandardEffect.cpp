#include "effects/scene/SceneStandardEffect.h"

#include <GL/gl.h>
#include <lib3ds/file.h>
#include <lib3ds/light.h>
#include <lib3ds/material.h>
#include <lib3ds/matrix.h>
#include <lib3ds/mesh.h>
#include <lib3ds/node.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "effects/Stage.h"
#include "media/Model.h"
#include "media/Texture.h"

namespace {

constexpr std::int32_t stepMilliseconds = 20;
constexpr const char* dummyNodeName = "$$$DUMMY";

constexpr float lightAmbient[4] = {0.1f, 0.1f, 0.1f, 1.1f};
constexpr float lightDiffuse[4] = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr float lightSpecular[4] = {1.0f, 1.0f, 1.0f, 1.0f};

constexpr float materialAmbient[4] = {0.0f, 0.0f, 0.0f, 1.0f};
constexpr float defaultAmbient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
constexpr float defaultDiffuse[4] = {0.8f, 0.8f, 0.8f, 1.0f};
constexpr float defaultSpecular[4] = {0.0f, 0.0f, 0.0f, 1.0f};

// Texture coordinates are sent only when every point of the mesh has one.
bool hasTexelPerPoint(const Lib3dsMesh& mesh) { return mesh.texelL != nullptr && mesh.texels >= mesh.points; }

// Binds the material's texture, if it has one that the library knows, and turns texturing on.
void bindMaterialTexture(const Stage& stage, const Lib3dsMaterial& material)
{
    const char* key = materialTextureKey(&material);
    if (key[0] == '\0') {
        return;
    }
    const Texture* texture = stage.findTexture(key);
    if (texture == nullptr) {
        return;
    }
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture->glName());
}

// Material calls for one face; true when the face has a material of the file.
bool applyMaterial(const Stage& stage, Lib3dsFile& file, Lib3dsFace& face, bool textured)
{
    Lib3dsMaterial* material = lib3ds_file_material_by_name(&file, face.material);
    if (material == nullptr) {
        glMaterialfv(GL_FRONT, GL_AMBIENT, defaultAmbient);
        glMaterialfv(GL_FRONT, GL_DIFFUSE, defaultDiffuse);
        glMaterialfv(GL_FRONT, GL_SPECULAR, defaultSpecular);
        return false;
    }
    glMaterialfv(GL_FRONT, GL_AMBIENT, materialAmbient);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, material->diffuse);
    glMaterialfv(GL_FRONT, GL_SPECULAR, material->specular);
    glMaterialf(GL_FRONT, GL_SHININESS, std::min(std::pow(2.0f, 10.0f * material->shininess), 128.0f));
    if (textured) {
        bindMaterialTexture(stage, *material);
    }
    return true;
}

// Records the mesh of an object node as a display list kept in the node; false when the file
// has no mesh of the node's name.
bool compileNode(const Stage& stage, Lib3dsFile& file, Lib3dsNode& node)
{
    Lib3dsMesh* mesh = lib3ds_file_mesh_by_name(&file, node.name);
    if (mesh == nullptr) {
        return false;
    }
    const GLuint list = glGenLists(1);
    node.user.d = list;
    glNewList(list, GL_COMPILE);

    // Mesh points are stored in world space; the node's matrix places the object's own space.
    Lib3dsMatrix toObject;
    lib3ds_matrix_copy(toObject, mesh->matrix);
    lib3ds_matrix_inv(toObject);
    glMultMatrixf(&toObject[0][0]);

    std::vector<Lib3dsVector> normals(static_cast<std::size_t>(mesh->faces) * 3);
    lib3ds_mesh_calculate_normals(mesh, normals.data());

    // Without a coordinate per point a texture would be sampled at whatever coordinate was left
    // current, so such a mesh is drawn untextured.
    const bool textured = hasTexelPerPoint(*mesh);
    if (!textured) {
        glDisable(GL_TEXTURE_2D);
    }
    for (Lib3dsDword f = 0; f < mesh->faces; ++f) {
        Lib3dsFace& face = mesh->faceL[f];
        const bool sendTexCoords = applyMaterial(stage, file, face, textured) && textured;
        glBegin(GL_TRIANGLES);
        glNormal3fv(face.normal);
        for (int corner = 0; corner < 3; ++corner) {
            const Lib3dsWord point = face.points[corner];
            if (sendTexCoords) {
                glTexCoord2fv(mesh->texelL[point]);
            }
            glNormal3fv(normals[f * 3 + static_cast<Lib3dsDword>(corner)]);
            glVertex3fv(mesh->pointL[point].pos);
        }
        glEnd();
    }
    glEndList();
    return true;
}

} // namespace

SceneStandardEffect::SceneStandardEffect(Stage* stage, std::string name, std::int32_t begin, std::int32_t end,
                                         std::int32_t layer, Model* model, bool lighting, bool wireframe,
                                         Color wireColor)
    : Effect(stage, std::move(name), begin, end, layer), model(model), lighting(lighting), wireframe(wireframe),
      wireColor(wireColor)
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
        glLineWidth(2.0f);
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
    Lib3dsFile* file = model == nullptr ? nullptr : model->file3ds;
    if (file == nullptr || model->cameraName == nullptr) {
        return false;
    }
    Lib3dsNode* camera = lib3ds_file_node_by_name(file, model->cameraName, LIB3DS_CAMERA_NODE);
    Lib3dsNode* target = lib3ds_file_node_by_name(file, model->cameraName, LIB3DS_TARGET_NODE);
    if (camera == nullptr || target == nullptr) {
        return false;
    }

    if (resync) {
        resyncFrame(*file);
    }
    setUpLights(*file);

    Lib3dsMatrix view;
    lib3ds_matrix_camera(view, camera->data.camera.pos, target->data.target.pos, camera->data.camera.roll);
    glMultMatrixf(&view[0][0]);

    for (Lib3dsNode* node = file->nodes; node != nullptr; node = node->next) {
        drawNode(*file, *node);
    }

    advanceFrame(*file);
    // After drawing: the next render shows the pose evaluated now.
    lib3ds_file_eval(file, frame);
    return true;
}

void SceneStandardEffect::setUpLights(const Lib3dsFile& file) const
{
    // Lights beyond the implementation's last one would only raise GL errors.
    GLint available = 0;
    glGetIntegerv(GL_MAX_LIGHTS, &available);
    GLint number = 0;
    for (const Lib3dsLight* light = file.lights; light != nullptr && number < available; light = light->next) {
        const GLenum id = static_cast<GLenum>(GL_LIGHT0 + number);
        ++number;
        glEnable(id);
        glLightfv(id, GL_AMBIENT, lightAmbient);
        glLightfv(id, GL_DIFFUSE, lightDiffuse);
        glLightfv(id, GL_SPECULAR, lightSpecular);
        const float position[4] = {light->position[0], light->position[1], light->position[2], 1.0f};
        glLightfv(id, GL_POSITION, position);
        if (light->spot_light) {
            const float direction[3] = {light->spot[0] - light->position[0], light->spot[1] - light->position[1],
                                        light->spot[2] - light->position[2]};
            glLightfv(id, GL_SPOT_DIRECTION, direction);
        }
    }
}

void SceneStandardEffect::drawNode(Lib3dsFile& file, Lib3dsNode& node) const
{
    // Node matrices are absolute, so children need nothing from their parent.
    for (Lib3dsNode* child = node.childs; child != nullptr; child = child->next) {
        drawNode(file, *child);
    }
    if (node.type != LIB3DS_OBJECT_NODE || std::strcmp(node.name, dummyNodeName) == 0) {
        return;
    }
    // Compiled once for the whole run and shared by every effect on the same model; a node
    // without its mesh is tried again next time.
    if (node.user.d == 0 && !compileNode(*stage, file, node)) {
        return;
    }
    glPushMatrix();
    glMultMatrixf(&node.matrix[0][0]);
    const Lib3dsVector& pivot = node.data.object.pivot;
    glTranslatef(-pivot[0], -pivot[1], -pivot[2]);
    glCallList(node.user.d);
    glPopMatrix();
}

void SceneStandardEffect::timeJumped(std::uint32_t) { resync = true; }

void SceneStandardEffect::resyncFrame(Lib3dsFile& file)
{
    // A run rendering every step draws, at step s, the pose of frame s - 1 and then advances
    // to frame s; the frame wraps to 0 after the last, so it counts modulo frames + 1.
    lastStep = step == 0 ? 0 : step - 1;
    const std::uint32_t cycle = static_cast<std::uint32_t>(file.frames) + 1;
    frame = static_cast<float>(lastStep % cycle);
    lib3ds_file_eval(&file, frame);
    resync = false;
}

void SceneStandardEffect::advanceFrame(const Lib3dsFile& file)
{
    // One frame per render at most: a slow frame rate slows the animation, a jump in time
    // does not jump it.
    if (step > lastStep) {
        frame += 1.0f;
        if (frame > static_cast<float>(file.frames)) {
            frame = 0.0f;
        }
    }
}
