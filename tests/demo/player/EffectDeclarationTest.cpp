/*
 * Parses script snippets into a fresh DemoSystem and checks which Effect subclasses and resources
 * come out, with which field values. One GL context, made once for the whole suite, is current
 * because offscreen effects build capture textures while they are constructed; each test, and each
 * loop case through a repeated SetUp, gets a new 64 by 48 DemoSystem. typeCases pairs an effect
 * keyword and its key text with the expected dynamic type and a checker for the typed fields, and
 * the first test runs them all. The other tests cover redeclaring resources and effects by name,
 * defaults, the full stop that switches a declaration off, unknown types and a failing
 * declaration.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "demo/player/DemoSystem.h"
#include "effects/BitmapBlurEffect.h"
#include "effects/BitmapStandardEffect.h"
#include "effects/BlurMotionEffect.h"
#include "effects/BlurRadialEffect.h"
#include "effects/BlurStandardEffect.h"
#include "effects/DistortionPixelizeEffect.h"
#include "effects/DistortionStandardEffect.h"
#include "effects/DistortionWaterEffect.h"
#include "effects/FadeCrossfadeEffect.h"
#include "effects/FadeStandardEffect.h"
#include "effects/FramebufferClearEffect.h"
#include "effects/ScissorEffect.h"
#include "effects/StencilStatusEffect.h"
#include "effects/ViewportEffect.h"
#include "effects/scene/Abstract01Effect.h"
#include "effects/scene/FireEffect.h"
#include "effects/scene/MetaballsEffect.h"
#include "effects/scene/ParticleExpansionEffect.h"
#include "effects/scene/SceneStandardEffect.h"
#include "effects/scene/SequenceEffect.h"
#include "effects/scene/TelevisionEffect.h"
#include "media/GLWindow.h"
#include "support/GLTestContext.h"
#include "support/ScriptBuild.h"

namespace {

// Offscreen effects make capture textures while they are constructed, so a context is current.
class EffectDeclarationTest : public testing::Test {
protected:
    // Made before the first test of the suite and destroyed after the last, so every effect built
    // in any test finds it current.
    static void SetUpTestSuite() { context = std::make_unique<GLTestContext>(64, 48); }
    static void TearDownTestSuite() { context.reset(); }

    void SetUp() override
    {
        // Replacing the pointer destroys the previous DemoSystem, which is how the loops below
        // start each case afresh.
        demo = std::make_unique<DemoSystem>();
        demo->window().width = 64;
        demo->window().height = 48;
    }
    void TearDown() override { demo.reset(); }

    // "" when the script parses, else the error text.
    std::string parse(const std::string& script)
    {
        return buildScript(script, *demo);
    }

    static std::unique_ptr<GLTestContext> context;
    std::unique_ptr<DemoSystem> demo;
};

std::unique_ptr<GLTestContext> EffectDeclarationTest::context;

float at0(const Param& param)
{
    // Reads a parameter at time 0; for a constant it is simply the value written in the script.
    return param.valueAt(std::int32_t{0});
}

void expectColor(const Color& color, float red, float green, float blue)
{
    EXPECT_EQ(color.red, red);
    EXPECT_EQ(color.green, green);
    EXPECT_EQ(color.blue, blue);
    // Colours are written with three components, and the alpha they come out with must be 1.
    EXPECT_EQ(color.alpha, 1.0f);
}

// Every key gets a value no other key of its type has, so arguments handed over in the wrong
// order show up as wrong fields.
struct TypeCase {
    std::string keyword;
    // Text placed in the effect's body after the common header keys.
    std::string keys;
    const std::type_info& type;
    // Checks on the typed fields; it runs only after the test has asserted the dynamic type.
    std::function<void(Effect&, DemoSystem&)> check;
};

template <typename T>
std::function<void(Effect&, DemoSystem&)> checkAs(std::function<void(T&, DemoSystem&)> check)
{
    // The static_cast relies on the typeid assertion made before `check` is called.
    return [check](Effect& effect, DemoSystem& demo) { check(static_cast<T&>(effect), demo); };
}

// Each placement key gets a distinct value, 1 to 8 and 0.5, so two swapped keys show up as two
// wrong fields.
const std::string placement = "x = 1 y = 2 z = -3 width = 4 height = 5 angleX = 6 angleY = 7 angleZ = 8 alpha = 0.5 ";

template <typename T>
void expectPlacement(const T& e)
{
    EXPECT_EQ(at0(e.x), 1.0f);
    EXPECT_EQ(at0(e.y), 2.0f);
    EXPECT_EQ(at0(e.z), -3.0f);
    EXPECT_EQ(at0(e.width), 4.0f);
    EXPECT_EQ(at0(e.height), 5.0f);
    EXPECT_EQ(at0(e.angleX), 6.0f);
    EXPECT_EQ(at0(e.angleY), 7.0f);
    EXPECT_EQ(at0(e.angleZ), 8.0f);
    EXPECT_EQ(at0(e.alpha), 0.5f);
}

template <typename T>
void expectCaptureSize(const T& e)
{
    // 16 and 8 differ, so swapped capture sizes are caught.
    EXPECT_EQ(e.textureSizeX, 16);
    EXPECT_EQ(e.textureSizeY, 8);
}

const std::string captureSize = "textureSizeX = 16 textureSizeY = 8 ";

std::vector<TypeCase> typeCases()
{
    return {
        {"framebuffer_clear",
         "clearColor = true clearStencil = false clearDepth = false colorValue = ( 0.25, 0.5, 0.75 ) "
         "stencilValue = 3 depthValue = 2",
         typeid(FramebufferClearEffect), checkAs<FramebufferClearEffect>([](auto& e, auto&) {
             EXPECT_TRUE(e.clearColor);
             EXPECT_FALSE(e.clearStencil);
             EXPECT_FALSE(e.clearDepth);
             expectColor(e.colorValue, 0.25f, 0.5f, 0.75f);
             EXPECT_EQ(e.stencilValue, 3);
             EXPECT_EQ(e.depthValue, 2.0f);
         })},
        {"framebuffer_clear", "clearDepth = true", typeid(FramebufferClearEffect),
         checkAs<FramebufferClearEffect>([](auto& e, auto&) {
             // Keys left out of a framebuffer_clear default to false, and the default colour still
             // has alpha 1.
             EXPECT_FALSE(e.clearColor);
             EXPECT_FALSE(e.clearStencil);
             EXPECT_TRUE(e.clearDepth);
             EXPECT_EQ(e.colorValue.alpha, 1.0f);
         })},
        {"fade_standard", "fadeColor = ( 0.1, 0.2, 0.3 ) alpha = 0.4", typeid(FadeStandardEffect),
         checkAs<FadeStandardEffect>([](auto& e, auto&) {
             expectColor(e.fadeColor, 0.1f, 0.2f, 0.3f);
             EXPECT_EQ(at0(e.alpha), 0.4f);
         })},
        {"fade_crossfade", "alpha = 0.5 " + captureSize, typeid(FadeCrossfadeEffect),
         checkAs<FadeCrossfadeEffect>([](auto& e, auto&) {
             EXPECT_EQ(at0(e.alpha), 0.5f);
             expectCaptureSize(e);
         })},
        {"distortion_standard",
         captureSize + "numQuadsX = 4 numQuadsY = 3 interval = 50 aspectRatio = 1.25 heightRange = 0.1 "
                       "horizontalRange = 0.2 verticalRange = 0.3",
         typeid(DistortionStandardEffect), checkAs<DistortionStandardEffect>([](auto& e, auto&) {
             expectCaptureSize(e);
             EXPECT_EQ(e.numQuadsX, 4u);
             EXPECT_EQ(e.numQuadsY, 3u);
             EXPECT_EQ(at0(e.interval), 50.0f);
             EXPECT_EQ(e.aspectRatio, 1.25f);
             EXPECT_EQ(at0(e.heightRange), 0.1f);
             EXPECT_EQ(at0(e.horizontalRange), 0.2f);
             EXPECT_EQ(at0(e.verticalRange), 0.3f);
         })},
        {"distortion_pixelize", captureSize + "meshSizeX = 4 meshSizeY = 2", typeid(DistortionPixelizeEffect),
         checkAs<DistortionPixelizeEffect>([](auto& e, auto&) {
             expectCaptureSize(e);
             EXPECT_EQ(e.meshSizeX, 4u);
             EXPECT_EQ(e.meshSizeY, 2u);
         })},
        {"distortion_water",
         captureSize + "numQuadsX = 64 numQuadsY = 2 numGenerators = 3 generatorsHeight = 0.7 damping = 0.05 "
                       "interval = 40 aspectRatio = 1.5",
         typeid(DistortionWaterEffect), checkAs<DistortionWaterEffect>([](auto& e, auto&) {
             expectCaptureSize(e);
             EXPECT_EQ(e.numQuadsX, 64u);
             EXPECT_EQ(e.numQuadsY, 2u);
             EXPECT_EQ(at0(e.numGenerators), 3.0f);
             EXPECT_EQ(at0(e.generatorsHeight), 0.7f);
             EXPECT_EQ(at0(e.damping), 0.05f);
             EXPECT_EQ(at0(e.interval), 40.0f);
             EXPECT_EQ(e.aspectRatio, 1.5f);
         })},
        {"blur_standard", captureSize + "times = 3 displacement = 0.02", typeid(BlurStandardEffect),
         checkAs<BlurStandardEffect>([](auto& e, auto&) {
             expectCaptureSize(e);
             EXPECT_EQ(at0(e.times), 3.0f);
             EXPECT_EQ(at0(e.displacement), 0.02f);
         })},
        {"blur_radial", captureSize + "times = 4", typeid(BlurRadialEffect),
         checkAs<BlurRadialEffect>([](auto& e, auto&) {
             expectCaptureSize(e);
             EXPECT_EQ(at0(e.times), 4.0f);
         })},
        {"blur_motion", captureSize + "interval = 30 newAlpha = 0.6", typeid(BlurMotionEffect),
         checkAs<BlurMotionEffect>([](auto& e, auto&) {
             expectCaptureSize(e);
             EXPECT_EQ(at0(e.interval), 30.0f);
             EXPECT_EQ(e.newAlpha, 0.6f);
         })},
        {"bitmap_standard", "texture = \"logo\" " + placement, typeid(BitmapStandardEffect),
         checkAs<BitmapStandardEffect>([](auto& e, auto& demo) {
             // The effect holds the texture object entered under "logo", compared by address.
             EXPECT_EQ(e.texture, demo.production().textures.find("logo"));
             expectPlacement(e);
         })},
        {"bitmap_blur", "texture = \"logo\" " + placement + "times = 10 displacementX = 11 displacementY = 12",
         typeid(BitmapBlurEffect), checkAs<BitmapBlurEffect>([](auto& e, auto& demo) {
             EXPECT_EQ(e.texture, demo.production().textures.find("logo"));
             expectPlacement(e);
             EXPECT_EQ(at0(e.times), 10.0f);
             EXPECT_EQ(at0(e.displacementX), 11.0f);
             EXPECT_EQ(at0(e.displacementY), 12.0f);
         })},
        {"scissor", "x = 1 y = 2 width = 3 height = 4", typeid(ScissorEffect),
         checkAs<ScissorEffect>([](auto& e, auto&) {
             EXPECT_EQ(at0(e.x), 1.0f);
             EXPECT_EQ(at0(e.y), 2.0f);
             EXPECT_EQ(at0(e.width), 3.0f);
             EXPECT_EQ(at0(e.height), 4.0f);
         })},
        {"stencil_status", "scissor = true", typeid(StencilStatusEffect),
         checkAs<StencilStatusEffect>([](auto& e, auto&) { EXPECT_TRUE(e.scissor); })},
        {"scene_standard", "model = \"ship\" lighting = true wireframe = false wireColor = ( 0.5, 0.5, 0.5 )",
         typeid(SceneStandardEffect), checkAs<SceneStandardEffect>([](auto& e, auto& demo) {
             EXPECT_EQ(e.model, demo.production().models.find("ship"));
             EXPECT_TRUE(e.lighting);
             EXPECT_FALSE(e.wireframe);
             expectColor(e.wireColor, 0.5f, 0.5f, 0.5f);
         })},
        {"scene_standard", "model = \"ship\" wireframe = true", typeid(SceneStandardEffect),
         checkAs<SceneStandardEffect>([](auto& e, auto&) {
             // Without the key, lighting is off and the wire colour is white.
             EXPECT_FALSE(e.lighting);
             EXPECT_TRUE(e.wireframe);
             expectColor(e.wireColor, 1.0f, 1.0f, 1.0f);
         })},
        {"viewport", "width = 320 height = 240", typeid(ViewportEffect), checkAs<ViewportEffect>([](auto& e, auto&) {
             EXPECT_EQ(e.width, 320);
             EXPECT_EQ(e.height, 240);
         })},
        {"television", "alpha = 0.3", typeid(TelevisionEffect),
         checkAs<TelevisionEffect>([](auto& e, auto&) { EXPECT_EQ(at0(e.alpha), 0.3f); })},
        {"sequence", "interval = 100 frame = \"c\" frame = \"a\" " + placement + "frame = \"b\"", typeid(SequenceEffect),
         checkAs<SequenceEffect>([](auto& e, auto&) {
             EXPECT_EQ(at0(e.interval), 100.0f);
             // Frames keep their declaration order, even with placement keys written between them.
             EXPECT_EQ(e.frames, (std::vector<std::string>{"c", "a", "b"}));
             expectPlacement(e);
         })},
        {"metaballs", "a = 4", typeid(MetaballsEffect), [](Effect&, DemoSystem&) {}},
        {"fire", "interval = 25", typeid(FireEffect),
         checkAs<FireEffect>([](auto& e, auto&) { EXPECT_EQ(at0(e.interval), 25.0f); })},
        {"abstract01", "interval = 35", typeid(Abstract01Effect),
         checkAs<Abstract01Effect>([](auto& e, auto&) { EXPECT_EQ(at0(e.interval), 35.0f); })},
        {"particle_expansion", "texture = \"logo\" interval = 15", typeid(ParticleExpansionEffect),
         checkAs<ParticleExpansionEffect>([](auto& e, auto& demo) {
             EXPECT_EQ(e.texture, demo.production().textures.find("logo"));
             EXPECT_EQ(at0(e.interval), 15.0f);
         })},
    };
}

TEST_F(EffectDeclarationTest, EveryTypeConstructsItsClassWithItsValues)
{
    // The picture and model these cases name, declared first so that texture and model keys find
    // them.
    const std::string resources = "graphic { name = \"logo\" file = \"logo.png\" }\n"
                                  "model { name = \"ship\" file = \"ship.3ds\" }\n";
    for (const TypeCase& c : typeCases()) {
        SCOPED_TRACE(c.keyword + ": " + c.keys);
        // A fresh DemoSystem for every case, so each parse sees an empty production.
        SetUp();
        // The header keys give every effect begin 100, end 200 and layer 7, checked on the base
        // class below.
        ASSERT_EQ(parse(resources + "effect ( \"" + c.keyword + "\" ) { name = \"e\" begin = 100 end = 200 layer = 7\n" +
                        c.keys + " }"),
                  "");
        ASSERT_EQ(demo->production().effects.size(), 1u);
        Effect* effect = demo->production().effects.find("e");
        ASSERT_NE(effect, nullptr);
        ASSERT_EQ(typeid(*effect), c.type);
        // The effect's stage is the DemoSystem it was built in.
        EXPECT_EQ(effect->stage, demo.get());
        EXPECT_EQ(effect->name, "e");
        EXPECT_EQ(effect->begin, 100);
        EXPECT_EQ(effect->end, 200);
        EXPECT_EQ(effect->layer, 7);
        c.check(*effect, *demo);
    }
}

TEST_F(EffectDeclarationTest, ResourcesAreReplacedByNameWhileEarlierEffectsKeepTheirs)
{
    ASSERT_EQ(parse("graphic { name = \"logo\" file = \"first.jpg\" }\n"
                    "graphic { file = \"unnamed.png\" }\n"
                    "effect ( \"bitmap_standard\" ) { name = \"early\" texture = \"logo\" }\n"
                    "graphic { file = \"second.jpg\" name = \"logo\" }\n"
                    "effect ( \"bitmap_standard\" ) { name = \"late\" texture = \"logo\" }\n"
                    "model { name = \"ship\" file = \"data/ship.3ds\" texturesPath = \"data/maps\" }"),
              "");
    // Two entries: "logo", whose second declaration replaced the first, and the unnamed picture
    // under the empty name.
    ASSERT_EQ(demo->production().textures.size(), 2u);
    EXPECT_EQ(demo->production().textures.find("logo")->file, "second.jpg");
    EXPECT_EQ(demo->production().textures.find("logo")->name, "logo");
    EXPECT_EQ(demo->production().textures.find("")->file, "unnamed.png");
    // The effect declared before the replacement still holds the first texture object.
    EXPECT_EQ(dynamic_cast<BitmapStandardEffect&>(*demo->production().effects.find("early")).texture->file, "first.jpg");
    EXPECT_EQ(dynamic_cast<BitmapStandardEffect&>(*demo->production().effects.find("late")).texture->file, "second.jpg");
    const Model* ship = demo->findModel("ship");
    ASSERT_NE(ship, nullptr);
    EXPECT_EQ(ship->file, "data/ship.3ds");
    EXPECT_EQ(ship->texturesPath, "data/maps");
}

TEST_F(EffectDeclarationTest, OmittedKeysTakeTheirDefaults)
{
    // An empty body: the effect is entered under the empty name.
    ASSERT_EQ(parse("effect ( \"fade_standard\" ) { }"), "");
    auto* fade = dynamic_cast<FadeStandardEffect*>(demo->production().effects.find(""));
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->begin, 0);
    EXPECT_EQ(fade->end, 0);
    EXPECT_EQ(fade->layer, 0);
    EXPECT_EQ(fade->fadeColor.red, 1.0f);
    EXPECT_EQ(fade->fadeColor.alpha, 1.0f);
    // An omitted alpha is a constant 0.
    EXPECT_TRUE(fade->alpha.isConstant);
    EXPECT_EQ(at0(fade->alpha), 0.0f);
}

struct MarkerCase {
    const char* what;
    // Text following the second declaration of "v".
    std::string after; // text following the second declaration of "v"
    std::int32_t width; // the width of "v" afterwards
};

TEST_F(EffectDeclarationTest, ALaterDeclarationReplacesUnlessAFullStopSwitchesItOff)
{
    // The first declaration gives "v" width 320; the second redeclares "v" with width 640.
    const std::string first = "effect ( \"viewport\" ) { name = \"v\" begin = 0 end = 1000 layer = 1 width = 320 height = 240 }\n";
    const std::string second = "effect ( \"viewport\" ) { name = \"v\" width = 640 }";
    // A full stop after the second declaration, on its line or lines later but before the next
    // section, switches it off and the first declaration stays; blanks alone or a following
    // section leave the replacement in place.
    const MarkerCase cases[] = {
        {"no marker", "", 640},
        {"blanks up to the end", "  \n\t", 640},
        {"next section", "\nsettings { }", 640},
        {"marker on the same line", " .", 320},
        {"marker lines later", "\n\n   .\nsettings { }", 320},
    };
    for (const MarkerCase& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        ASSERT_EQ(parse(first + second + c.after), "");
        ASSERT_EQ(demo->production().effects.size(), 1u);
        auto* viewport = dynamic_cast<ViewportEffect*>(demo->production().effects.find("v"));
        ASSERT_NE(viewport, nullptr);
        EXPECT_EQ(viewport->width, c.width);
    }
}

TEST_F(EffectDeclarationTest, SwitchedOffAndUnknownDeclarationsCreateNothing)
{
    // Both declarations ending in a full stop are switched off, so the bitmap's missing texture is
    // never looked up; "Viewport" differs in case from a known type and is ignored, header keys
    // and comment included.
    ASSERT_EQ(parse("effect ( \"bitmap_standard\" ) { name = \"b\" texture = \"missing\" } .\n"
                    "effect ( \"metaballs\" ) { name = \"balls\" begin = 9000 end = 20000 layer = 3 } .\n"
                    "effect ( \"Viewport\" ) { name = \"v\" # unknown types may hold header keys\n begin = 5 }\n"),
              "");
    EXPECT_TRUE(demo->production().effects.empty());
    EXPECT_TRUE(demo->production().textures.empty());
}

TEST_F(EffectDeclarationTest, AFailingDeclarationEntersNothingAndKeepsEarlierOnes)
{
    // The error names the failing line; the earlier declaration stays entered and the failing one
    // is not.
    EXPECT_EQ(parse("effect ( \"viewport\" ) { name = \"kept\" width = 1 }\n"
                    "effect ( \"viewport\" ) { name = \"lost\" width = 2 bogus }"),
              "Line 2: Error while parsing viewport");
    EXPECT_NE(demo->production().effects.find("kept"), nullptr);
    EXPECT_EQ(demo->production().effects.find("lost"), nullptr);
}

} // namespace
