#include "media/Model.h"

#include <GL/gl.h>
#include <lib3ds/camera.h>
#include <lib3ds/file.h>
#include <lib3ds/material.h>
#include <lib3ds/node.h>

#include <cctype>
#include <optional>
#include <utility>

#include "media/DataSource.h"
#include "media/ModelReading.h"
#include "media/Texture.h"
#include "platform/MessageBox.h"

namespace {

bool reportUnreadable(const std::string& file, const std::string& reason)
{
    platform::showMessage("ERROR", "Cannot read the model file \"" + file + "\": " + reason,
                          platform::MessageIcon::Exclamation);
    return false;
}

std::string lowerCase(std::string text)
{
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

} // namespace

Model::Model(std::string name, std::string file, std::string texturesPath)
    : name(std::move(name)), file(std::move(file)), texturesPath(std::move(texturesPath))
{
}

namespace {

// The display lists scenes compiled into the nodes.
void deleteNodeLists(Lib3dsNode* node)
{
    for (; node != nullptr; node = node->next) {
        deleteNodeLists(node->childs);
        if (node->user.d != 0) {
            glDeleteLists(node->user.d, 1);
        }
    }
}

} // namespace

Model::~Model()
{
    if (file3ds != nullptr) {
        deleteNodeLists(file3ds->nodes);
        lib3ds_file_free(file3ds);
    }
}

bool Model::load(const NameLibrary<Texture>& textures)
{
    if (file3ds != nullptr) {
        lib3ds_file_free(file3ds);
        textureKeys.clear();
    }
    // Model files are always read from the directory tree.
    std::string reason;
    const std::optional<DataFile> bytes = readDataFile(file, false, &reason);
    if (!bytes) {
        return reportUnreadable(file, reason);
    }
    file3ds = loadModelBytes({bytes->data(), bytes->size}, reason);
    if (file3ds == nullptr) {
        return reportUnreadable(file, reason);
    }
    for (Lib3dsMaterial* material = file3ds->materials; material != nullptr; material = material->next) {
        std::string& key = textureKeys.emplace_back();
        const char* mapName = material->texture1_map.name;
        if (mapName[0] != '\0') {
            // Texture files are named in the script as this path reads, lower case included.
            const std::string path = lowerCase(texturesPath + "\\" + mapName);
            for (const auto& [textureName, texture] : textures) {
                if (texture->file == path) {
                    key = texture->name;
                    break;
                }
            }
        }
        material->user.p = key.data();
    }
    if (cameraName == nullptr) {
        if (file3ds->cameras == nullptr) {
            return reportUnreadable(file, "it has no camera");
        }
        cameraName = file3ds->cameras->name;
    }
    lib3ds_file_eval(file3ds, 0.0f);
    return true;
}

const char* materialTextureKey(const Lib3dsMaterial* material)
{
    return material != nullptr && material->user.p != nullptr ? static_cast<const char*>(material->user.p) : "";
}
