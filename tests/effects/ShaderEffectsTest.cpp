/*
 * Tests ShaderStandardEffect, which builds a fragment shader from text and draws it over the
 * window. A source is given with useSource, which returns an error text, empty on success, and
 * keeps the last good program on failure. render then draws at a given time. It feeds the player's
 * uniforms, the script's keyframed uniforms and any texture or screen channels, and combines the
 * result with the frame by the chosen blend. The tests cover both entry conventions, the versions
 * taken, uniform defaults, channels, blend modes, the state left behind, and how errors and
 * compiler logs map to the user's file and lines.
 */
#include "EffectFixture.h"

#include <string>

#include "effects/ScreenSpace.h"
#include "effects/ShaderSource.h"
#include "effects/ShaderStandardEffect.h"
#include "render/Renderer.h"

namespace {

class ShaderEffects : public EffectTest {
protected:
    // An effect from 0 to 10 s on layer 2 with the given settings, built from text.
    std::unique_ptr<ShaderStandardEffect> shaderOf(const std::string& text, ShaderSettings settings = {})
    {
        // An empty file name is replaced, so every error text in these tests names the same file.
        if (settings.file.empty()) {
            settings.file = "shaders/test.glsl";
        }
        auto effect = std::make_unique<ShaderStandardEffect>(EffectHeader{&stage, "shader", 0, 10000, 2},
                                                              std::move(settings));
        const std::string error = effect->useSource(text);
        // Any error fails the calling test, but the effect is still returned.
        EXPECT_EQ(error, "");
        return effect;
    }

    // Bundles a uniform's name, one Param per component, and the script line that error texts
    // cite.
    static UniformSetting setting(std::string name, std::vector<Param> components, int line = 1)
    {
        return {std::move(name), std::move(components), line};
    }
};

const std::string redGenerator = "void main()\n{\n    gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0);\n}\n";

// The renderer's own drawing after the shader: a plain red square in the lower left corner.
void drawRedCorner()
{
    render::Renderer& renderer = render::current();
    // State is saved and restored so the probe leaves nothing behind; the red square shows whether
    // the shader's program is still in use.
    const render::DrawState saved = renderer.saveState();
    {
        ScreenSpace bracket(64, 48);
        renderer.disable(render::Capability::Texture2D);
        renderer.disable(render::Capability::DepthTest);
        renderer.color(1.0f, 0.0f, 0.0f);
        drawPlainQuad({0.0f, 0.0f, 8.0f, 8.0f});
    }
    renderer.restoreState(saved);
}

TEST_F(ShaderEffects, GeneratorsDrawTheirColourOverTheWholeWindowInBothConventions)
{
    struct Case {
        const char* what;
        std::string text;
        std::uint32_t time;
        Rgb left;
        Rgb right;
    };
    // Left and right are sampled at x 4 and x 60 on the middle row. iTime is in seconds, so 5000
    // gives 0.5, and effectTime over effectSpan at 2500 in a span of 10000 gives 0.25.
    // iResolution.z reads 1, so the image case shows full blue.
    const Case cases[] = {
        {"plain main", redGenerator, 100, Red, Red},
        {"main with an out colour and uv", "out vec4 colour;\nin vec2 uv;\nvoid main() { colour = vec4(0.0, uv.x < 0.5 ? 1.0 : 0.0, 1.0, 1.0); }\n",
         100, {0, 255, 255}, Blue},
        {"image convention by iResolution",
         "void mainImage(out vec4 fragColor, in vec2 fragCoord)\n{\n"
         "    fragColor = vec4(fragCoord.x < iResolution.x * 0.5 ? 1.0 : 0.0, 0.0, iResolution.z, 1.0);\n}\n",
         100, {255, 0, 255}, Blue},
        {"image convention by iTime", "void mainImage(out vec4 c, in vec2 p) { c = vec4(iTime / 10.0, 0.0, 0.0, 1.0); }\n",
         5000, scaled(Red, 0.5), scaled(Red, 0.5)},
        {"effect time and span", "uniform float effectTime;\nuniform float effectSpan;\n"
                                  "void main() { gl_FragColor = vec4(effectTime / effectSpan, 0.0, 0.0, 1.0); }\n",
         2500, scaled(Red, 0.25), scaled(Red, 0.25)},
        {"own version 120", "#version 120\nvarying vec2 uv;\nvoid main() { gl_FragColor = vec4(0.0, 1.0 - step(0.5, uv.x), 0.0, 1.0); }\n",
         100, Green, Black},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        paintRect(0, 0, 64, 48, Black);
        auto shader = shaderOf(c.text);
        shader->render(c.time);
        EXPECT_PRED_FORMAT2(rgbNear, pixel(4, 24), c.left);
        EXPECT_PRED_FORMAT2(rgbNear, pixel(60, 24), c.right);
    }
}

// Whichever GL the suite runs on (3.3 core, or ES 3.0 as in the browser), every kind of file the
// player takes builds and draws.
TEST_F(ShaderEffects, FilesOfEveryVersionTakenDrawInThisContext)
{
    struct Case {
        const char* what;
        std::string text;
        Rgb left;
        Rgb right;
    };
    // Each source uses its own version's forms, such as varying against in, and gl_FragColor
    // against a declared output. The texture2D case multiplies its sample by 0, so it checks only
    // that the source builds.
    const Case cases[] = {
        {"Shadertoy code without a version",
         "void mainImage(out vec4 fragColor, in vec2 fragCoord)\n{\n    vec2 uv = fragCoord / iResolution.xy;\n"
         "    fragColor = vec4(step(0.5, uv.x), 0.0, 1.0 - step(0.5, uv.x), 1.0);\n}\n",
         Blue, Red},
        {"ES 3.00 with its own precision",
         "#version 300 es\nprecision mediump float;\n"
         "void mainImage(out vec4 c, in vec2 p) { c = vec4(0.0, p.x < iResolution.x * 0.5 ? 1.0 : 0.0, 0.0, 1.0); }\n",
         Green, Black},
        {"3.30 core with a located output",
         "#version 330 core\nin vec2 uv;\nlayout(location = 0) out vec4 colour;\n"
         "void main() { colour = vec4(uv.x < 0.5 ? 1.0 : 0.0, 0.0, 0.0, 1.0); }\n",
         Red, Black},
        {"3.30 compatibility with gl_FragColor", "#version 330 compatibility\nvoid main() { gl_FragColor = vec4(0.0, 0.0, 1.0, 1.0); }\n",
         Blue, Blue},
        {"WebGL 1's 1.00", "#version 100\nprecision mediump float;\nvarying vec2 uv;\n"
                           "void main() { gl_FragColor = vec4(uv.x < 0.5 ? 1.0 : 0.0, 1.0, 0.0, 1.0); }\n",
         {255, 255, 0}, Green},
        {"texture2D without a version",
         "in vec2 uv;\nvoid main() { gl_FragColor = texture2D(iChannel0, uv) * 0.0 + vec4(1.0, 0.0, 1.0, 1.0); }\n",
         {255, 0, 255}, {255, 0, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        paintRect(0, 0, 64, 48, White);
        auto shader = shaderOf(c.text);
        shader->render(100);
        EXPECT_PRED_FORMAT2(rgbNear, pixel(4, 24), c.left);
        EXPECT_PRED_FORMAT2(rgbNear, pixel(60, 24), c.right);
    }
}

TEST_F(ShaderEffects, TheImageConventionDrawsIntoTheViewportAsItsPicture)
{
    paintRect(0, 0, 64, 48, Black);
    // The viewport is set before render and put back afterwards, so the checks read the whole
    // window.
    render::current().viewport(16, 8, 32, 16);
    auto shader = shaderOf("void mainImage(out vec4 c, in vec2 p) { c = vec4(p.x < iResolution.x * 0.5 ? 1.0 : 0.0, 0.0, 1.0, 1.0); }\n");
    shader->render(100);
    render::current().viewport(0, 0, 64, 48);
    // iResolution is the 32 x 16 viewport, so x 16..31 is magenta, x 32..47 is blue, and
    // everything outside the viewport stays black.
    EXPECT_PRED_FORMAT2(rgbNear, pixel(20, 16), (Rgb{255, 0, 255}));
    EXPECT_PRED_FORMAT2(rgbNear, pixel(44, 16), Blue);
    EXPECT_PRED_FORMAT2(rgbNear, pixel(4, 4), Black);
}

TEST_F(ShaderEffects, KeyframedUniformsFollowTheirCurves)
{
    const std::string text = "uniform float level = 0.0;\nuniform vec3 tint;\n"
                             "void main() { gl_FragColor = vec4(level * tint, 1.0); }\n";
    // Switching the curve type turns the same two keys into a spline for the green component of
    // tint.
    Param spline = linear({0, 0.0f}, {1000, 1.0f});
    spline.curve.type = CurveType::Spline;
    ShaderSettings settings;
    settings.uniforms = {setting("level", {linear({0, 0.0f}, {1000, 1.0f})}),
                         setting("tint", {Param::constant(1.0f), spline, Param::constant(0.0f)})};
    auto shader = shaderOf(text, settings);
    // The spline segment through (0, 0) and (1000, 1) is 0.5u + 1.5u^2 - u^3.
    const struct {
        std::uint32_t time;
        Rgb expected;
    } frames[] = {
        {250, {64, static_cast<int>(std::lround(255 * 0.25 * 0.203125)), 0}},
        {500, {128, 64, 0}},
        {750, {191, static_cast<int>(std::lround(255 * 0.75 * 0.796875)), 0}},
        {4000, {255, 255, 0}},
    };
    // At 250 the spline gives 0.125 + 0.09375 - 0.015625 = 0.203125, and at 500 it gives 0.5, so
    // green is level 0.5 times 0.5. At 4000, past the last key, both curves hold 1.
    for (const auto& frame : frames) {
        SCOPED_TRACE(testing::Message() << "time " << frame.time);
        shader->render(frame.time);
        EXPECT_PRED_FORMAT2(rgbNear, centre(), frame.expected);
    }
}

TEST_F(ShaderEffects, UnsetUniformsKeepTheShadersDefault)
{
    const struct {
        const char* what;
        std::string text;
        std::vector<UniformSetting> settings;
        Rgb expected;
    } cases[] = {
        {"alone", "uniform float level = 0.5;\nvoid main() { gl_FragColor = vec4(0.0, level, 0.0, 1.0); }\n", {},
         scaled(Green, 0.5)},
        {"in a list", "uniform vec3 tint = vec3(0.0, 0.5, 0.0), unused;\nvoid main() { gl_FragColor = vec4(tint + unused, 1.0); }\n",
         {}, scaled(Green, 0.5)},
        {"beside one the script sets",
         "uniform float level = 0.5, gain = 0.0;\nvoid main() { gl_FragColor = vec4(0.0, level, gain, 1.0); }\n",
         {setting("gain", {Param::constant(1.0f)})}, {0, 128, 255}},
    };
    // With no setting, level keeps its 0.5 default and unused adds nothing; setting gain leaves
    // the default of level in place beside it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ShaderSettings settings;
        settings.uniforms = c.settings;
        auto shader = shaderOf(c.text, settings);
        shader->render(100);
        EXPECT_PRED_FORMAT2(rgbNear, centre(), c.expected);
    }
}

TEST_F(ShaderEffects, ScreenChannelFeedsTheFrameDrawnBelow)
{
    ShaderSettings settings;
    // Channel 1 takes the frame as it was before the shader drew.
    settings.channels[1].screen = true;
    auto shader = shaderOf("void mainImage(out vec4 c, in vec2 p)\n{\n"
                           "    c = vec4(1.0 - texture(iChannel1, p / iChannelResolution[1].xy).rgb, 1.0);\n}\n",
                           settings);
    paintRect(0, 0, 32, 48, Red);
    paintRect(32, 0, 32, 48, Blue);
    paintRect(0, 40, 64, 8, White);
    shader->render(100);
    // The shader inverts what lies below: red gives cyan, blue gives yellow, and the white band at
    // the top gives black.
    EXPECT_PRED_FORMAT2(rgbNear, pixel(4, 4), (Rgb{0, 255, 255}));
    EXPECT_PRED_FORMAT2(rgbNear, pixel(60, 4), (Rgb{255, 255, 0}));
    EXPECT_PRED_FORMAT2(rgbNear, pixel(30, 45), Black);
}

TEST_F(ShaderEffects, TextureChannelsAreSampledWithTheirSizes)
{
    Texture texture("checker", "checker.png");
    // Two texels, red then blue. iChannelResolution[2].x is 2, so dividing by 2 leaves the sampled
    // colour unchanged.
    giveTexels(texture, 2, 1, {255, 0, 0, 255, 0, 0, 255, 255});
    ShaderSettings settings;
    settings.channels[2].texture = &texture;
    auto shader = shaderOf("in vec2 uv;\nvoid main()\n{\n"
                           "    gl_FragColor = vec4(texture2D(iChannel2, uv).rgb * iChannelResolution[2].x / 2.0, 1.0);\n}\n",
                           settings);
    shader->render(100);
    EXPECT_PRED_FORMAT2(rgbNear, pixel(8, 24), Red);
    EXPECT_PRED_FORMAT2(rgbNear, pixel(56, 24), Blue);
}

TEST_F(ShaderEffects, BlendModesCombineWithTheFrameAsStated)
{
    // Unit 0 gets the channel's texture while drawing and the earlier binding back after.
    Texture earlierTexture("earlier", "earlier.png");
    giveTexels(earlierTexture, 1, 1, {1, 2, 3, 255});
    Texture channelTexture("channel", "channel.png");
    giveTexels(channelTexture, 1, 1, {4, 5, 6, 255});
    const Rgb below{128, 64, 255};
    // The shader gives (0.5, 1, 0.25) at alpha 0.5.
    const Rgb source{128, 255, 64};
    struct Case {
        ShaderBlend blend;
        Rgb expected;
    };
    // Below is (128, 64, 255). Alpha mixes the two half and half, and Add saturates every channel
    // to 255. Multiply gives 0.5 x 0.5, 1 x 0.25 and 0.25 x 1, each 64.
    const Case cases[] = {
        {ShaderBlend::None, source},
        {ShaderBlend::Alpha, mix(source, below, 0.5)},
        {ShaderBlend::Add, {255, 255, 255}},
        {ShaderBlend::Multiply, {64, 64, 64}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "blend " << static_cast<int>(c.blend));
        paintRect(0, 0, 64, 48, below);
        ShaderSettings settings;
        settings.blend = c.blend;
        settings.channels[0].texture = &channelTexture;
        // Binding the earlier texture before the effect is built and drawn lets the test check
        // that this binding comes back on unit 0.
        earlierTexture.bind();
        auto shader = shaderOf("void main() { gl_FragColor = vec4(0.5, 1.0, 0.25, 0.5); }\n", settings);
        shader->render(100);
        EXPECT_PRED_FORMAT2(rgbNear, centre(), c.expected);
        render::Renderer& renderer = render::current();
        EXPECT_FALSE(renderer.isEnabled(render::Capability::Blend));
        EXPECT_TRUE(renderer.isEnabled(render::Capability::DepthTest));
        EXPECT_EQ(renderer.boundTexture(0), earlierTexture.glName());
        // Every unit past 0 is left with nothing bound.
        for (int unit = 1; unit < static_cast<int>(ShaderChannelCount); ++unit) {
            EXPECT_EQ(renderer.boundTexture(unit), 0u) << "unit " << unit;
        }
        // Unit 0 is the active one: a binding now lands there.
        renderer.bindTexture(0);
        EXPECT_EQ(renderer.boundTexture(0), 0u);
        // The program is off: the renderer's own drawing shows its colour.
        drawRedCorner();
        EXPECT_PRED_FORMAT2(rgbNear, pixel(4, 4), Red);
    }
}

TEST_F(ShaderEffects, BlendWordsAreTheFourModes)
{
    // Names are matched exactly: an empty word means None, and "Add" with a capital is refused
    // with nullopt.
    EXPECT_EQ(shaderBlendNamed(""), ShaderBlend::None);
    EXPECT_EQ(shaderBlendNamed("none"), ShaderBlend::None);
    EXPECT_EQ(shaderBlendNamed("alpha"), ShaderBlend::Alpha);
    EXPECT_EQ(shaderBlendNamed("add"), ShaderBlend::Add);
    EXPECT_EQ(shaderBlendNamed("multiply"), ShaderBlend::Multiply);
    EXPECT_EQ(shaderBlendNamed("Add"), std::nullopt);
}

TEST_F(ShaderEffects, ErrorsNameTheFileAndTheUsersLine)
{
    struct Case {
        const char* what;
        std::string text;
        std::vector<UniformSetting> settings;
        std::string expected;
    };
    // Compile errors must cite the user's own line, whatever the player adds around the text. This
    // holds after a leading comment and a #version, in the image convention, under ES 3.00, and
    // below a default spread over two lines. The script errors instead cite the line given in the
    // setting.
    const Case cases[] = {
        {"compile error", "void main()\n{\n    gl_FragColor = vec4(missing);\n}\n", {}, "shaders/test.glsl:3:"},
        {"compile error under an own version", "// lead\n#version 120\nvoid main()\n{\n    x = 1;\n}\n", {},
         "shaders/test.glsl:5:"},
        {"compile error in an image shader", "void mainImage(out vec4 c, in vec2 p)\n{\n c = 1;\n}\n", {},
         "shaders/test.glsl:3:"},
        {"compile error under ES 3.00's version",
         "#version 300 es\nprecision highp float;\nvoid mainImage(out vec4 c, in vec2 p)\n{\n    c = missing;\n}\n", {},
         "shaders/test.glsl:5:"},
        {"compile error after a default over two lines",
         "uniform vec3 tint = vec3(1.0,\n    0.5, 0.25);\nvoid main()\n{\n    x = 1;\n}\n", {}, "shaders/test.glsl:5:"},
        {"a version the player does not take", "#version 450\nvoid main() { }\n", {},
         "shader 'shaders/test.glsl' has #version 450 at line 1"},
        {"no entry point", "float f() { return 1.0; }\n", {}, "defines neither main() nor mainImage"},
        {"undeclared key", "uniform float speed;\nuniform vec3 tint;\nvoid main() { gl_FragColor = vec4(tint * speed, 1); }\n",
         {setting("sped", {Param::constant(1.0f)}, 7)},
         "Line 7: shader 'shaders/test.glsl' has no float or vector uniform 'sped'; its uniforms: speed (float), tint (vec3)"},
        {"wrong number of values", "uniform vec3 tint;\nvoid main() { gl_FragColor = vec4(tint, 1); }\n",
         {setting("tint", {Param::constant(1.0f)}, 4)}, "Line 4: 'tint' is a vec3 in 'shaders/test.glsl' and takes 3 values, not 1"},
        {"a given uniform", redGenerator, {setting("iTime", {Param::constant(1.0f)}, 2)},
         "Line 2: 'iTime' is set by the player, not by the script"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShaderSettings settings;
        settings.file = "shaders/test.glsl";
        settings.uniforms = c.settings;
        ShaderStandardEffect effect({&stage, "shader", 0, 1000, 0}, settings);
        const std::string error = effect.useSource(c.text);
        // Only part of each error is matched, so the driver's wording around it may vary.
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
        // A failed first source leaves the effect with no program at all.
        EXPECT_FALSE(effect.hasProgram());
    }
}

TEST_F(ShaderEffects, AShaderThatFailsKeepsTheLastGoodOne)
{
    auto shader = shaderOf(redGenerator);
    // The broken source is refused, yet the red program still draws; a good source given
    // afterwards replaces it.
    EXPECT_NE(shader->useSource("void main() { gl_FragColor = vec4(; }\n"), "");
    paintRect(0, 0, 64, 48, Black);
    shader->render(100);
    EXPECT_PRED_FORMAT2(rgbNear, centre(), Red);
    EXPECT_EQ(shader->useSource("void main() { gl_FragColor = vec4(0.0, 0.0, 1.0, 1.0); }\n"), "");
    shader->render(100);
    EXPECT_PRED_FORMAT2(rgbNear, centre(), Blue);
}

TEST(ShaderSource, CompilerMessagesOfEachDriverFamilyMapToFileAndLine)
{
    const std::string log = "0:12(5): error: `x' undeclared\n"
                            "0(7) : error C1008: undefined variable \"y\"\n"
                            "ERROR: 0:9: 'z' : undeclared identifier\n"
                            "something else\n";
    EXPECT_EQ(mapShaderLog(log, "a.glsl"), "a.glsl:12:5: error: `x' undeclared\n"
                                           "a.glsl:7: error C1008: undefined variable \"y\"\n"
                                           "a.glsl:9: 'z' : undeclared identifier\n"
                                           "a.glsl: something else\n");
}

} // namespace
