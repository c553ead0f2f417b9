/*
 * Writes small 3DS files into a temporary folder and loads them as a Model held in a ModelLibrary,
 * checking how its materials are matched to textures declared in a TextureLibrary, which camera is
 * taken, that a reload replaces everything, and the error each unusable file gives. The fixture
 * owns both libraries and the folder. Each test declares its textures before loading, because load
 * looks the textures up by file.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "media/Model.h"
#include "media/Texture.h"
#include "support/LoadedProduction.h"
#include "support/ProductionFiles.h"
#include "support/TempDirectory.h"

namespace {

class ModelLoad : public ::testing::Test {
protected:
    void SetUp() override { useHeadlessDisplay(); }

    void declareTexture(const std::string& name, const std::string& file)
    {
        // Textures are declared by name and file; the file here carries the backslash that a
        // material's map path is built with.
        textures.insert(name, std::make_unique<Texture>(name, file));
    }

    Model& model(const std::string& file, const std::string& texturesPath = "data/scene")
    {
        // Every call inserts under the one name "m".
        return *models.insert("m", std::make_unique<Model>("m", file, texturesPath));
    }

    // An empty key means the material's map matched no declared texture, or the material had none.
    std::map<std::string, std::string> keysByMaterial(const Model& loaded)
    {
        std::map<std::string, std::string> keys;
        for (const Model::Material& material : loaded.materials()) {
            keys[material.name] = material.textureKey;
        }
        return keys;
    }

    TempDirectory folder;
    TextureLibrary textures;
    ModelLibrary models;
};

// The map's path is texturesPath, a backslash and the map's name, lower-cased as a whole, and
// must equal a declared texture's file exactly.
TEST_F(ModelLoad, MaterialsGetTheKeysOfTheirTextures)
{
    // A seventy-character texture name, which must come back whole as the key.
    const std::string longName(70, 'k');
    declareTexture("rock", "data/scene\\rock.jpg");
    declareTexture(longName, "data/scene\\sky.png");
    declareTexture("upper", "data/scene\\Moss.jpg");
    const auto file = folder / "scene.3ds";
    writeModel(file,
               {{"stone", "ROCK.JPG"}, {"sky", "Sky.png"}, {"moss", "Moss.jpg"}, {"nothing", "absent.jpg"}, {"bare", ""}},
               {"main"});
    Model& loaded = model(file.string());
    ASSERT_TRUE(loaded.load(textures));
    // Traces: "ROCK.JPG" becomes "data/scene\rock.jpg" and matches rock; "Sky.png" becomes
    // "data/scene\sky.png" and matches the long name; "Moss.jpg" becomes "data/scene\moss.jpg",
    // which does not equal the declared "data/scene\Moss.jpg", so the key is empty.
    const std::map<std::string, std::string> expected{
        {"stone", "rock"}, {"sky", longName}, {"moss", ""}, {"nothing", ""}, {"bare", ""}};
    EXPECT_EQ(keysByMaterial(loaded), expected);
}

TEST_F(ModelLoad, TakesTheFirstCamera)
{
    const auto file = folder / "two.3ds";
    writeModel(file, {}, {"first", "second"});
    Model& loaded = model(file.string());
    ASSERT_TRUE(loaded.load(textures));
    EXPECT_EQ(loaded.cameraName(), "first");
}

// A second load reads the file as it is now and keeps nothing of the first: not its materials'
// keys, not its camera. A load that fails leaves the model empty.
TEST_F(ModelLoad, LoadingAgainStartsAfresh)
{
    declareTexture("rock", "data/scene\\rock.jpg");
    declareTexture("moss", "data/scene\\moss.jpg");
    const auto file = folder / "changing.3ds";
    writeModel(file, {{"stone", "ROCK.JPG"}, {"bare", ""}}, {"first"});
    Model& loaded = model(file.string());
    ASSERT_TRUE(loaded.load(textures));

    writeModel(file, {{"grass", "moss.jpg"}}, {"second"});
    ASSERT_TRUE(loaded.load(textures));
    EXPECT_EQ(keysByMaterial(loaded), (std::map<std::string, std::string>{{"grass", "moss"}}));
    EXPECT_EQ(loaded.cameraName(), "second");

    // With no camera this load fails, and the checks below show nothing from the successful load
    // before it is kept.
    writeModel(file, {{"stone", "ROCK.JPG"}}, {});
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(loaded.load(textures));
    ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(loaded.materials().empty());
    EXPECT_EQ(loaded.cameraName(), "");
    EXPECT_FALSE(loaded.hasView());
}

TEST_F(ModelLoad, ReportsFilesItCannotUse)
{
    writeModel(folder / "nocamera.3ds", {{"plain", ""}}, {});
    writeFileText(folder / "junk.3ds", "junk");
    const struct {
        const char* file;
        const char* reason;
    } cases[] = {{"missing.3ds", "No such file or directory"}, {"junk.3ds", "not a 3DS file"}, {"nocamera.3ds", "it has no camera"}};
    for (const auto& item : cases) {
        const std::string path = (folder / item.file).string();
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(model(path).load(textures)) << item.file;
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("ERROR: Cannot read the model file \"" + path + "\": " + item.reason), std::string::npos) << err;
    }
}

} // namespace
