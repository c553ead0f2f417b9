#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "demo/player/FrameObserver.h"
#include "demo/live/Workbench.h"
#include "media/GLWindow.h"
#include "media/MusicPlayer.h"
#include "render/Renderer.h"
#include "support/LoadedProduction.h"
#include "support/MainLoopDriver.h"
#include "support/ProductionFiles.h"
#include "support/TempDirectory.h"

namespace {

// The whole picture of each frame, read before it is shown.
struct FrameGrab : FrameObserver {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
    void frameDrawn() override
    {
        pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3, 0);
        render::current().readPixels({0, 0, width, height}, false, pixels.data());
    }
};

PixelSource checker(Rgba a, Rgba b)
{
    return [a, b](int x, int y) { return (x + y) % 2 == 0 ? a : b; };
}

const std::vector<std::string> effectNames{"clear", "sky", "flipbook", "stars", "scene", "flare", "tint"};

// The reload production playing on the offline clock, its pictures told apart, each frame
// grabbed whole.
class ReloadKeeping : public ::testing::Test {
protected:
    void SetUp() override
    {
        production = std::make_unique<LoadedProduction>("reload");
        writeImage("data/graphics/sky.png", 8, 8, 3, checker({30, 60, 200, 255}, {240, 240, 240, 255}));
        writeImage("data/graphics/frame0.png", 4, 4, 3, plain({20, 220, 40, 255}));
        writeImage("data/graphics/frame1.png", 4, 4, 3, plain({230, 210, 20, 255}));
        ASSERT_TRUE(startOnOfflineClock(demo()));
        grab.width = demo().window().width;
        grab.height = demo().window().height;
        demo().setFrameObserver(&grab);
        script = readFileText("script.txt");
        // Long enough that every effect has state to carry.
        for (std::uint32_t time = 1000; time <= 2000; time += 16) {
            frameAt(time);
        }
    }

    void TearDown() override { demo().setFrameObserver(nullptr); }

    DemoSystem& demo() { return *production->demo; }

    const std::vector<std::uint8_t>& frameAt(std::uint32_t time)
    {
        demo().music().setOfflineTime(time);
        demo().renderFrame();
        return grab.pixels;
    }

    void editScript(const std::string& from, const std::string& to)
    {
        const std::size_t at = script.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        script.replace(at, from.size(), to);
        writeFileText("script.txt", script);
    }

    // A line of script just before the graphic declaration of `name`.
    void declareBefore(const std::string& name, const std::string& line)
    {
        const std::string graphic = "graphic { name = \"" + name + "\"";
        editScript(graphic, line + "\n" + graphic);
    }

    std::map<std::string, Effect*> playingEffects()
    {
        std::map<std::string, Effect*> playing;
        for (const std::string& name : effectNames) {
            playing[name] = demo().production().effects.find(name);
        }
        return playing;
    }

    // The effects a reload made again, by comparing objects with those playing before.
    std::set<std::string> remadeSince(const std::map<std::string, Effect*>& before)
    {
        std::set<std::string> remade;
        for (const auto& [name, effect] : before) {
            if (demo().production().effects.find(name) != effect) {
                remade.insert(name);
            }
        }
        return remade;
    }

    std::unique_ptr<LoadedProduction> production;
    FrameGrab grab;
    std::string script;
};

std::size_t distinctColours(const std::vector<std::uint8_t>& pixels)
{
    std::set<std::uint32_t> colours;
    for (std::size_t i = 0; i + 2 < pixels.size(); i += 3) {
        colours.insert(pixels[i] << 16 | pixels[i + 1] << 8 | pixels[i + 2]);
    }
    return colours.size();
}

TEST_F(ReloadKeeping, AKeptEffectDrawsWhatARemadeOneDraws)
{
    // The particles end before the compared frame: they are made again on every reload and
    // draw from the random generator, so no two of their pictures match.
    editScript("name = \"stars\" begin = 0 end = 600000", "name = \"stars\" begin = 0 end = 2100");
    const auto before = playingEffects();
    ASSERT_TRUE(demo().workbench()->reload());
    EXPECT_EQ(remadeSince(before), (std::set<std::string>{"stars"}));
    const std::vector<std::uint8_t> kept = frameAt(2550);
    ASSERT_GT(distinctColours(kept), 4u) << "the picture shows the effects";

    // A span one millisecond shorter changes nothing drawn at 2550 ms, but no effect is kept.
    std::string shortened = script;
    for (std::size_t at = shortened.find("end = 600000"); at != std::string::npos;
         at = shortened.find("end = 600000", at)) {
        shortened.replace(at, 12, "end = 599999");
    }
    writeFileText("script.txt", shortened);
    const auto keptEffects = playingEffects();
    ASSERT_TRUE(demo().workbench()->reload());
    EXPECT_EQ(remadeSince(keptEffects), std::set<std::string>(effectNames.begin(), effectNames.end()));
    EXPECT_EQ(frameAt(2550), kept);
    // Both as after a seek there: the flip-book shows the frame of the time, not the next one.
    demo().workbench()->seekTo(2550);
    EXPECT_EQ(frameAt(2550), kept);
}

TEST_F(ReloadKeeping, AChangeRemakesOnlyTheEffectsItTouches)
{
    const struct {
        const char* what;
        std::function<void()> change;
        std::set<std::string> remade;
    } cases[] = {
        {"a comment", [&] { writeFileText("script.txt", script + "# nothing new\n"); }, {"stars"}},
        {"the tint's colour", [&] { editScript("fadeColor = ( 0.2, 0.4, 0.6 )", "fadeColor = ( 0.6, 0.4, 0.2 )"); },
         {"tint", "stars"}},
        // The picture's declaration moves down one: the same texture object, still kept.
        {"a picture declared before the others",
         [&] { declareBefore("sky", "graphic { name = \"extra\" file = \"data/graphics/frame1.png\" }"); },
         {"stars"}},
        {"a curve's last key", [&] { editScript("value = 36000", "value = 18000"); }, {"sky", "stars"}},
        {"the blur's copies", [&] { editScript("times = 4", "times = 5"); }, {"flare", "stars"}},
        {"the sky's picture", [&] { writeImage("data/graphics/sky.png", 8, 8, 3, plain({90, 10, 10, 255})); },
         {"sky", "stars"}},
        // The flip-book finds its frames by name at every render: it stays.
        {"a flip-book frame", [&] { writeImage("data/graphics/frame0.png", 4, 4, 3, plain({1, 2, 3, 255})); },
         {"stars"}},
        {"the model", [&] { writeModel("data/models/beacon.3ds", {{"plain", ""}}, {"camera", "second"}); },
         {"scene", "stars"}},
    };
    std::uint32_t time = 2000;
    for (const auto& change : cases) {
        const auto before = playingEffects();
        change.change();
        ASSERT_TRUE(demo().workbench()->reload()) << change.what;
        EXPECT_EQ(remadeSince(before), change.remade) << change.what;
        time += 100;
        frameAt(time);
    }
}

TEST_F(ReloadKeeping, AReloadThatFailsInTheBackgroundOrWhileStagingKeepsTheOldTimeline)
{
    const struct {
        const char* what;
        std::function<void()> breakIt;
        const char* message;
    } cases[] = {
        {"a missing picture",
         [&] { declareBefore("star", "graphic { name = \"gone\" file = \"data/graphics/gone.png\" }"); },
         "data/graphics/gone.png"},
        {"a tune that does not play", [&] { writeFileText("data/music/tune.mod", "not a module"); },
         "data/music/tune.mod"},
    };
    const std::string working = script;
    std::uint32_t time = 2000;
    for (const auto& broken : cases) {
        script = working;
        writeFileText("script.txt", script);
        const auto before = playingEffects();
        const std::uint32_t sky = demo().production().textures.find("sky")->glName();
        MusicPlayer* tune = &demo().music();
        broken.breakIt();
        demo().workbench()->requestReload();
        // Nothing changes before frames move the reload on.
        EXPECT_TRUE(demo().workbench()->reloading()) << broken.what;
        EXPECT_TRUE(remadeSince(before).empty()) << broken.what;
        for (int frame = 0; frame < 500 && demo().workbench()->reloading(); ++frame) {
            time += 16;
            frameAt(time);
        }
        ASSERT_FALSE(demo().workbench()->reloading()) << broken.what;
        EXPECT_TRUE(demo().workbench()->overlayState().reloadFailed()) << broken.what;
        EXPECT_NE(demo().workbench()->overlayState().reloadResult().find(broken.message), std::string::npos)
            << broken.what << ": " << demo().workbench()->overlayState().reloadResult();
        EXPECT_TRUE(remadeSince(before).empty()) << broken.what;
        EXPECT_EQ(demo().production().textures.find("sky")->glName(), sky) << broken.what;
        EXPECT_EQ(render::current().textureSize(sky), (std::pair{8, 8})) << broken.what << ": the texture lives";
        EXPECT_EQ(&demo().music(), tune) << broken.what;
        EXPECT_EQ(demo().production().textures.find("gone"), nullptr) << broken.what;
    }
}

// A picture turning under a trail: every frame of the trail differs, and a remade trail's first
// frame draws over the black texture a fresh one starts with.
const char* const trailScript = R"(settings { title = "trail" music = "data/music/tune.mod" length = 10000 start = 0 }
graphic { name = "zeta" file = "data/graphics/zeta.png" }
effect ( "framebuffer_clear" ) {
	name = "clear" begin = 0 end = 10000 layer = 0
	clearColor = true clearStencil = false clearDepth = true
	colorValue = ( 0, 0, 0 ) stencilValue = 0 depthValue = 1
}
effect ( "bitmap_standard" ) {
	name = "picture" begin = 0 end = 10000 layer = 1
	texture = "zeta"
	x = 0 y = 0 z = -20 width = 6 height = 6
	angleX = 0 angleY = 0
	angleZ = curve ( "linear" ) { time = 0 value = 0 time = 10000 value = 3600 }
	alpha = 1
}
effect ( "blur_motion" ) {
	name = "trail" begin = 0 end = 10000 layer = 2
	textureSizeX = 64 textureSizeY = 64
	interval = 50
	newAlpha = 0.8
}
)";

// The frame at `time` of the trail production run with --watch, the overlay off; `before` runs
// between the start and that frame.
std::vector<std::uint8_t> trailFrame(std::uint32_t time, const std::function<void(DemoSystem&, FrameGrab&)>& before)
{
    RunOptions options = LoadedProduction::headlessOptions();
    options.watch = true;
    LoadedProduction production("tiny", options);
    writeFileText("script.txt", trailScript);
    writeImage("data/graphics/zeta.png", 8, 8, 3, checker({30, 60, 200, 255}, {240, 240, 240, 255}));
    DemoSystem& demo = *production.demo;
    EXPECT_TRUE(startOnOfflineClock(demo));
    demo.workbench()->toggleOverlay();
    FrameGrab grab;
    grab.width = demo.window().width;
    grab.height = demo.window().height;
    demo.setFrameObserver(&grab);
    before(demo, grab);
    demo.music().setOfflineTime(time);
    demo.renderFrame();
    demo.setFrameObserver(nullptr);
    return grab.pixels;
}

// Reloads take the replaced trail's textures for the new one; it still starts from black.
TEST(ReloadRecycling, ARemadeTrailDrawsAsAFreshOneThoughItsTexturesHeldTheOldTrail)
{
    useHeadlessDisplay();
    constexpr std::uint32_t at = 3000;
    const std::vector<std::uint8_t> fresh = trailFrame(at, [](DemoSystem&, FrameGrab&) {});
    ASSERT_GT(distinctColours(fresh), 4u) << "the picture shows";
    const std::vector<std::uint8_t> remade = trailFrame(at, [](DemoSystem& demo, FrameGrab&) {
        std::uint32_t time = 0;
        for (int reload = 0; reload < 2; ++reload) {
            for (int frame = 0; frame < 40; ++frame) {
                demo.music().setOfflineTime(time += 16);
                demo.renderFrame();
            }
            writeFileText("script.txt", std::string(trailScript) + "# reload " + std::to_string(reload) + "\n");
            ASSERT_TRUE(demo.workbench()->reload());
            ASSERT_NE(demo.renderTextureStock(), nullptr);
            EXPECT_EQ(demo.renderTextureStock()->spares(), demo.renderTextureStock()->inUse());
        }
    });
    EXPECT_EQ(remade, fresh);
}

} // namespace

