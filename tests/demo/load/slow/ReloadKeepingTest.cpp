/*
 * Reloads a small production while it plays on the offline clock and finds which effects a reload
 * rebuilt by comparing the Effect pointers held under each name before and after. The fixture
 * writes three pictures, starts the demo, hooks a FrameGrab so that every renderFrame leaves the
 * whole picture in grab.pixels, and plays a second of frames so that effects carry state. Tests
 * change the script text kept in `script` or the picture and model files, then call the
 * workbench's reload or requestReload and render frames at rising times. The observer is set
 * before any frame is drawn and cleared in TearDown, before the production is destroyed.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "demo/live/Workbench.h"
#include "demo/load/ReloadFrames.h"
#include "media/GLWindow.h"
#include "media/MusicPlayer.h"
#include "render/Renderer.h"
#include "support/LoadedProduction.h"
#include "support/MainLoopDriver.h"
#include "support/ProductionFiles.h"
#include "support/TempDirectory.h"

namespace {

// The names playingEffects looks up and remadeSince compares; an effect not listed here is never
// reported as remade.
const std::vector<std::string> effectNames{"clear", "sky", "flipbook", "stars", "scene", "flare", "tint"};

// The reload production playing on the offline clock, its pictures told apart, each frame
// grabbed whole.
class ReloadKeeping : public ::testing::Test {
protected:
    void SetUp() override
    {
        production = std::make_unique<LoadedProduction>("reload");
        // Each picture gets its own colours, so frames showing the sky or either flip-book frame
        // can be told apart.
        writeImage("data/graphics/sky.png", 8, 8, 3, checker({30, 60, 200, 255}, {240, 240, 240, 255}));
        writeImage("data/graphics/frame0.png", 4, 4, 3, plain({20, 220, 40, 255}));
        writeImage("data/graphics/frame1.png", 4, 4, 3, plain({230, 210, 20, 255}));
        ASSERT_TRUE(startOnOfflineClock(demo()));
        // The grab is sized to the window so that its pixels cover the whole frame.
        grab.width = demo().window().width;
        grab.height = demo().window().height;
        demo().setFrameObserver(&grab);
        // Edits change this copy and write all of it back, so within one test each edit builds on
        // the earlier ones.
        script = readFileText("script.txt");
        // Long enough that every effect has state to carry.
        for (std::uint32_t time = 1000; time <= 2000; time += 16) {
            // Times 1000, 1016, … 1992: 63 frames, all inside the spans the tests later compare
            // against.
            frameAt(time);
        }
    }

    void TearDown() override { demo().setFrameObserver(nullptr); }

    DemoSystem& demo() { return *production->demo; }

    // The returned reference is to grab.pixels, which the next frame overwrites; a caller that
    // compares two frames must copy the first, as the tests do with `kept`.
    const std::vector<std::uint8_t>& frameAt(std::uint32_t time)
    {
        demo().music().setOfflineTime(time);
        demo().renderFrame();
        return grab.pixels;
    }

    void editScript(const std::string& from, const std::string& to)
    {
        // Only the first occurrence is replaced; a failed ASSERT here returns from this helper
        // only, and the test goes on with an unchanged script.
        const std::size_t at = script.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        script.replace(at, from.size(), to);
        writeFileText("script.txt", script);
    }

    // A line of script just before the graphic declaration of `name`.
    void declareBefore(const std::string& name, const std::string& line)
    {
        // The match needs this exact spacing; a declaration written otherwise is not found and the
        // ASSERT in editScript fails.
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
            // An effect counts as remade only when the object under its name is a different
            // address.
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

TEST_F(ReloadKeeping, AKeptEffectDrawsWhatARemadeOneDraws)
{
    // The particles end before the compared frame: they are made again on every reload and
    // draw from the random generator, so no two of their pictures match.
    editScript("name = \"stars\" begin = 0 end = 600000", "name = \"stars\" begin = 0 end = 2100");
    const auto before = playingEffects();
    ASSERT_TRUE(demo().workbench()->reload());
    EXPECT_EQ(remadeSince(before), (std::set<std::string>{"stars"}));
    // 2550 ms lies after the stars' new end at 2100, so the frame has no random particles in it.
    const std::vector<std::uint8_t> kept = frameAt(2550);
    ASSERT_GT(distinctColours(kept), 4u) << "the picture shows the effects";

    // A span one millisecond shorter changes nothing drawn at 2550 ms, but no effect is kept.
    std::string shortened = script;
    // "end = 599999" is as long as "end = 600000", 12 characters, so the next search can start at
    // `at` without finding the replaced text again.
    for (std::size_t at = shortened.find("end = 600000"); at != std::string::npos;
         at = shortened.find("end = 600000", at)) {
        shortened.replace(at, 12, "end = 599999");
    }
    writeFileText("script.txt", shortened);
    const auto keptEffects = playingEffects();
    ASSERT_TRUE(demo().workbench()->reload());
    // Every span changed, so every effect is made again, yet the frame must equal the one drawn by
    // the kept effects.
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
    // Each case draws one frame 100 ms after the last, so every reloaded timeline is also rendered
    // once.
    std::uint32_t time = 2000;
    for (const auto& change : cases) {
        const auto before = playingEffects();
        change.change();
        ASSERT_TRUE(demo().workbench()->reload()) << change.what;
        // The stars are remade on every reload, so every expected set holds them.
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
    // Each case starts again from the unbroken script; file changes, such as the tune, are not
    // undone.
    const std::string working = script;
    std::uint32_t time = 2000;
    for (const auto& broken : cases) {
        script = working;
        writeFileText("script.txt", script);
        const auto before = playingEffects();
        // The sky's GL name is kept so that, after the failed reload, the old texture can be shown
        // to be the one still in use.
        const std::uint32_t sky = demo().production().textures.find("sky")->glName();
        MusicPlayer* tune = &demo().music();
        broken.breakIt();
        // requestReload returns before the reload ends; it goes on only as frames are rendered.
        demo().workbench()->requestReload();
        // Nothing changes before frames move the reload on.
        EXPECT_TRUE(demo().workbench()->reloading()) << broken.what;
        EXPECT_TRUE(remadeSince(before).empty()) << broken.what;
        // At most 500 frames, 8 seconds of offline time at 16 ms each, before the reload must have
        // ended.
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
        // 8 by 8 is the size of the sky picture written in SetUp, so the old texture still exists.
        EXPECT_EQ(render::current().textureSize(sky), (std::pair{8, 8})) << broken.what << ": the texture lives";
        EXPECT_EQ(&demo().music(), tune) << broken.what;
        // A picture declared only in the failed script is never entered.
        EXPECT_EQ(demo().production().textures.find("gone"), nullptr) << broken.what;
    }
}

} // namespace

