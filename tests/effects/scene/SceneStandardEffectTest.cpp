#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "effects/EffectFixture.h"
#include "effects/scene/RendererProbes.h"
#include "effects/scene/SceneFixture.h"
#include "effects/scene/SceneStandardEffect.h"
#include "media/Model.h"
#include "media/Texture.h"
#include "render/Renderer.h"

namespace {

using renderer_probes::lightOn;
using renderer_probes::renderer;
using render::Capability;

constexpr int width = 320;
constexpr int height = 240;
// Seen from the camera 10 units away, the box's near side spans 32 pixels either way of the
// centre, the panel's centre lies 116 pixels to the right and the tile's as far to the left.
constexpr int panelX = width / 2 + 116;
const Rgb skinTexel{128, 255, 64};

// The fixture scene loaded as a model, with the texture its textured material names.
class SceneTest : public EffectTest {
protected:
    SceneTest() : EffectTest(width, height)
    {
        char pattern[] = "/tmp/scene-test-XXXXXX";
        folder = mkdtemp(pattern);
        const std::string path = writeScene("scene.3ds", true);
        Texture* skin = stage.textures.insert("skin", std::make_unique<Texture>("skin", "data/scene\\skin.png"));
        std::vector<std::uint8_t> texels;
        for (int i = 0; i < 4; ++i) {
            for (int channel = 0; channel < 3; ++channel) {
                texels.push_back(static_cast<std::uint8_t>(skinTexel[channel]));
            }
            texels.push_back(255);
        }
        giveTexels(*skin, 2, 2, texels);
        model = loadedModel("scene", path);
    }

    std::string writeScene(const std::string& name, bool cameraNodes, float tileMeshRise = 0.0f) const
    {
        const std::string path = folder + "/" + name;
        if (!scene_fixture::write(path, cameraNodes, tileMeshRise)) {
            throw std::runtime_error("cannot write " + path);
        }
        return path;
    }

    Model* loadedModel(const std::string& name, const std::string& path)
    {
        Model* loaded = stage.models.insert(name, std::make_unique<Model>(name, path, "data/scene"));
        if (!loaded->load(stage.textures)) {
            throw std::runtime_error("cannot load " + path);
        }
        return loaded;
    }

    ~SceneTest() override { std::filesystem::remove_all(folder); }

    std::unique_ptr<SceneStandardEffect> makeScene(bool lighting, bool wireframe, Color wireColor = {0.2f, 0.6f, 1.0f, 0.3f})
    {
        return std::make_unique<SceneStandardEffect>(EffectHeader{&stage, "scene", 1000, 100000, 1}, model, lighting,
                                                     wireframe, wireColor);
    }

    void clearFrame() { renderer_probes::clearFrame(render::ClearColor | render::ClearDepth); }

    std::size_t object(const char* name) const
    {
        const std::optional<std::size_t> found = model->findObject(name);
        if (!found) {
            throw std::runtime_error(std::string("no object ") + name);
        }
        return *found;
    }

    std::string folder;
    Model* model = nullptr;
};

struct LitRun {
    int start;
    int length;
    Rgb colour;
};

// The stretches of lit pixels along row y from x0 up to x1.
std::vector<LitRun> litRuns(const GLTestContext& context, int y, int x0, int x1)
{
    std::vector<LitRun> runs;
    for (int x = x0; x < x1; ++x) {
        const Rgb colour = context.pixel(x, y);
        if (near(colour, Black)) {
            continue;
        }
        if (!runs.empty() && runs.back().start + runs.back().length == x) {
            ++runs.back().length;
        } else {
            runs.push_back({x, 1, colour});
        }
    }
    return runs;
}

const Rgb wireRgb{51, 153, 255};

TEST_F(SceneTest, UnlitFacesShowTheWireColourThroughTheCamera)
{
    auto scene = makeScene(false, false);
    clearFrame();
    scene->render(1000);

    // The box covers the centre. Its near side names the textured material, but the box has
    // no texture coordinates, so it is drawn untextured.
    EXPECT_TRUE(near(centre(), wireRgb));
    EXPECT_TRUE(near(pixel(width / 2 + 20, height / 2 - 20), wireRgb));
    EXPECT_TRUE(near(pixel(width / 2 + 40, height / 2), Black));
    // The panel shows the texture modulated by the wire colour. Its child, the tile, names a
    // material without texture and is drawn before it, so it picks up no texture.
    EXPECT_TRUE(near(pixel(panelX, height / 2), {26, 153, 64}));
    EXPECT_TRUE(near(pixel(width - panelX, height / 2), wireRgb));
    EXPECT_FALSE(enabled(Capability::Texture2D));
    EXPECT_FALSE(enabled(Capability::Lighting));
}

// A mesh's points are in world space; the inverse of the mesh's own matrix takes them into the
// object's space, where the node places them.
TEST_F(SceneTest, MeshesAreDrawnThroughTheInverseOfTheirOwnMatrix)
{
    model = loadedModel("raised", writeScene("raised.3ds", true, 3.0f));
    auto scene = makeScene(false, false);
    clearFrame();
    scene->render(1000);

    // Three units lower, at about 29 pixels a unit.
    const int tileX = width - panelX;
    EXPECT_TRUE(near(pixel(tileX, height / 2 - 87), wireRgb));
    EXPECT_TRUE(near(pixel(tileX, height / 2), Black));
}

TEST_F(SceneTest, WireframeDrawsTwoPixelOutlinesAndRestoresFill)
{
    auto scene = makeScene(false, true);
    clearFrame();
    scene->render(1000);

    // Row 20 pixels above the centre crosses the panel's left side, its diagonal and its right
    // side; the first line the row meets from the left is the box's near left edge.
    const std::vector<LitRun> panelLines = litRuns(context, height / 2 + 20, width / 2 + 80, width);
    ASSERT_EQ(panelLines.size(), 3u);
    for (const LitRun& run : panelLines) {
        EXPECT_EQ(run.length, 2) << "line at x " << run.start;
    }
    const std::vector<LitRun> boxLines = litRuns(context, height / 2 + 20, width / 2 - 60, width / 2);
    ASSERT_FALSE(boxLines.empty());
    EXPECT_EQ(boxLines.front().length, 2);
    EXPECT_TRUE(near(boxLines.front().colour, wireRgb));
    // Inside the near side, away from every edge, nothing is filled.
    EXPECT_TRUE(near(pixel(width / 2 - 15, height / 2 + 20), Black));

    const render::DrawState after = renderer().saveState();
    EXPECT_FALSE(after.wireframe);
    EXPECT_FLOAT_EQ(after.lineWidth, 2.0f);
}

TEST_F(SceneTest, AdvancesOneFramePerNewStepAndShowsThePreviousPose)
{
    auto scene = makeScene(false, false);
    // Box at pose p spans z from p - 1 to p + 1; the probe sits at z 0.5 on its near side, so
    // it is covered up to pose 1 and free from pose 2 on.
    const struct {
        std::uint32_t time;
        float frame;
        bool covered;
    } renders[] = {
        {1000, 0, true},  {1019, 0, true},  {1020, 1, true},  {1039, 1, true},
        {1045, 2, true},  {1050, 2, false}, {9000, 3, false}, {9019, 3, false},
        {9020, 4, false}, {9040, 0, false}, {9060, 1, true},  {9070, 1, true},
    };
    const std::size_t box = object("Box");
    for (const auto& render : renders) {
        clearFrame();
        scene->render(render.time);
        EXPECT_FLOAT_EQ(scene->frame, render.frame) << "at " << render.time;
        EXPECT_EQ(near(pixel(width / 2, height / 2 + 16), wireRgb), render.covered) << "at " << render.time;
        // The pose for the next render is evaluated after drawing.
        EXPECT_NEAR(model->objectMatrix(box)[14],
                    render.frame * scene_fixture::boxRise / scene_fixture::sceneFrames, 1e-3)
            << "at " << render.time;
    }
}

// Largest difference of any channel between two frames of the same size.
int largestDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b)
{
    int largest = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        largest = std::max(largest, std::abs(int{a[i]} - int{b[i]}));
    }
    return largest;
}

TEST_F(SceneTest, AfterAJumpEitherWayShowsThePictureOfARunThatArrivedNormally)
{
    // A run rendering every 20 ms step; its picture depends on the step modulo the 5-frame
    // cycle only, so 1240 stands for 601240 (steps 12 and 30012). Every target falls on a
    // frame other than the one a scene keeping its frame across the jump would show.
    const auto walk = [](SceneStandardEffect& scene, std::uint32_t from, std::uint32_t to) {
        for (std::uint32_t time = from; time <= to; time += 20) {
            scene.render(time);
        }
    };
    const struct {
        const char* label;
        std::uint32_t walkedTo;
        std::vector<std::uint32_t> jumps;
        std::uint32_t sameAsNormalAt;
    } cases[] = {
        {"forward", 1000, {1140}, 1140},
        {"back", 1300, {1140}, 1140},
        {"ten_minutes_on", 1100, {601240}, 1240},
        {"ten_minutes_back", 1000, {601240, 1180}, 1180},
    };
    for (const auto& jump : cases) {
        auto normal = makeScene(false, false);
        walk(*normal, 1000, jump.sameAsNormalAt - 20);
        clearFrame();
        normal->render(jump.sameAsNormalAt);
        const auto expected = context.readRgb();

        auto jumped = makeScene(false, false);
        walk(*jumped, 1000, jump.walkedTo);
        for (const std::uint32_t time : jump.jumps) {
            jumped->timeJumped(time);
            clearFrame();
            jumped->render(time);
        }
        EXPECT_LE(largestDifference(context.readRgb(), expected), 2) << jump.label;
    }
}

TEST_F(SceneTest, MeshesAreRecordedOncePerObjectNodeAndShared)
{
    auto first = makeScene(false, false);
    auto second = makeScene(true, true);
    first->render(1000);
    const render::Mesh* boxMesh = model->recordedMesh(object("Box"));
    const render::Mesh* panelMesh = model->recordedMesh(object("Panel"));
    EXPECT_NE(boxMesh, nullptr);
    EXPECT_NE(panelMesh, nullptr);
    EXPECT_NE(boxMesh, panelMesh);
    // The dummy draws nothing of its own, so it is no object to draw and never gets a mesh.
    EXPECT_FALSE(model->findObject("$$$DUMMY"));

    second->render(1500);
    first->render(2000);
    EXPECT_EQ(model->recordedMesh(object("Box")), boxMesh);
    EXPECT_EQ(model->recordedMesh(object("Panel")), panelMesh);
}

// Polygons are filled or outlined when drawn, not when recorded: a mesh that a wireframe scene
// recorded shows filled in a scene that fills, and the other way round.
TEST_F(SceneTest, MeshesTakeTheWireframeOfTheSceneThatDrawsThem)
{
    // Inside the box's near side, away from every edge.
    const int insideX = width / 2 - 15;
    const int insideY = height / 2 + 20;
    const struct {
        const char* label;
        bool recordedInWireframe;
    } cases[] = {{"recorded outlined", true}, {"recorded filled", false}};
    for (const auto& order : cases) {
        ASSERT_TRUE(model->load(stage.textures)) << order.label;
        auto recording = makeScene(false, order.recordedInWireframe);
        auto replaying = makeScene(false, !order.recordedInWireframe);
        clearFrame();
        recording->render(1000);
        ASSERT_NE(model->recordedMesh(object("Box")), nullptr) << order.label;
        clearFrame();
        replaying->render(1000);
        const Rgb expected = order.recordedInWireframe ? wireRgb : Black;
        EXPECT_TRUE(near(pixel(insideX, insideY), expected)) << order.label;
    }
}

// The meshes belong to the model: loading it again drops them, and the scene records them anew
// and draws the same picture.
TEST_F(SceneTest, LoadingTheModelAgainDropsItsMeshesAndDrawsTheSame)
{
    auto before = makeScene(true, false);
    clearFrame();
    before->render(1000);
    const auto expected = context.readRgb();
    for (std::size_t i = 0; i < model->objectCount(); ++i) {
        EXPECT_NE(model->recordedMesh(i), nullptr) << i;
    }

    ASSERT_TRUE(model->load(stage.textures));
    for (std::size_t i = 0; i < model->objectCount(); ++i) {
        EXPECT_EQ(model->recordedMesh(i), nullptr) << i;
    }
    auto after = makeScene(true, false);
    clearFrame();
    after->render(1000);
    EXPECT_EQ(context.readRgb(), expected);
    for (std::size_t i = 0; i < model->objectCount(); ++i) {
        EXPECT_NE(model->recordedMesh(i), nullptr) << i;
    }
}

TEST_F(SceneTest, LightsSitInTheModelsWorldAndMaterialsAreMapped)
{
    auto scene = makeScene(true, false);
    clearFrame();
    scene->render(1000);

    EXPECT_FALSE(enabled(Capability::Lighting));
    EXPECT_TRUE(lightOn(0));
    EXPECT_TRUE(lightOn(1));
    // Given under the -90 degree turn about x, which maps (x, y, z) to (x, z, -y). The spot
    // (light 1) is placed like the omni; its aim is not kept, having no effect at GL's default
    // cutoff.
    const render::DrawState state = renderer().saveState();
    const struct {
        int light;
        std::array<float, 4> position;
    } placed[] = {{0, {5.0f, 5.0f, 5.0f, 1.0f}}, {1, {0.0f, 8.0f, 8.0f, 1.0f}}};
    for (const auto& expected : placed) {
        const std::array<float, 4>& position = state.lights[static_cast<std::size_t>(expected.light)].position;
        for (std::size_t i = 0; i < position.size(); ++i) {
            EXPECT_NEAR(position[i], expected.position[i], 1e-4) << "light " << expected.light << ", component " << i;
        }
    }
    EXPECT_FLOAT_EQ(state.lights[1].ambient.red, 0.1f);
    EXPECT_FLOAT_EQ(state.lights[1].ambient.alpha, 1.1f);

    // The panel's material was the last one set: 2^(10 * 0.75) is above the cap of 128.
    const render::Material& material = renderer().currentMaterial();
    EXPECT_FLOAT_EQ(material.shininess, 128.0f);
    EXPECT_FLOAT_EQ(material.ambient.red, 0.0f);
    EXPECT_FLOAT_EQ(material.ambient.alpha, 1.0f);
    EXPECT_FALSE(near(centre(), Black));
}

TEST_F(SceneTest, WithoutCameraOrFileDrawsNothingAndRestoresTheState)
{
    SceneStandardEffect noModel({&stage, "none", 1000, 100000, 1}, nullptr, true, true, Color{});
    model = loadedModel("nocamera", writeScene("nocamera.3ds", false));
    ASSERT_FALSE(model->hasView());
    auto noCamera = makeScene(true, true);
    // A modelview of the caller's that the scene's own (a turn about x) would not equal: a push
    // without its pop would leave that one in force.
    renderer().matrixMode(render::MatrixMode::ModelView);
    renderer().translate(0.5f, 0.25f, -1.0f);
    const render::Matrix modelViewBefore = renderer().modelView();

    for (SceneStandardEffect* effect : {&noModel, noCamera.get()}) {
        clearFrame();
        effect->render(1100);
        const auto frame = context.readRgb();
        EXPECT_TRUE(std::all_of(frame.begin(), frame.end(), [](std::uint8_t value) { return value == 0; }));
        EXPECT_EQ(effect->lastStep, 0u) << "a render that drew nothing is not a completed one";
        EXPECT_FLOAT_EQ(effect->frame, 0.0f);
        EXPECT_FALSE(renderer().saveState().wireframe);
        EXPECT_FALSE(enabled(Capability::Lighting));
        EXPECT_TRUE(renderer().modelView() == modelViewBefore);
    }
}

} // namespace
