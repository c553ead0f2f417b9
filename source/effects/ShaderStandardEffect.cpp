/*
 * Turns a shader_standard declaration into a GLSL effect: descriptor.make reads the declaration's
 * keys into ShaderSettings, and the constructor adds a ScreenCapture when a channel samples the
 * screen. useSource hands the file's text to buildShader, which prepares it for the renderer's
 * dialect, checks the script's uniform settings against the uniforms the file declares, links the
 * program and records uniform locations. Each render then captures the screen if needed, binds the
 * channel textures, sets blending, fills the given and script uniforms and draws the quad, then
 * restores the texture units, blend and depth test. Until a useSource call succeeds, render draws
 * nothing; the frame count and previous time carry over from one render to the next.
 */
#include "effects/ShaderStandardEffect.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "effects/OffscreenEffect.h"
#include "effects/ShaderSource.h"
#include "effects/Stage.h"
#include "media/Texture.h"

namespace {

// The declaration's keys: a channel key names a texture or the screen, and blend is plain text
// that shaderDeclarationProblem checks.
constexpr KeySpec keys[] = {
    {"file", ValueKind::Text},
    {"channel0", ValueKind::Channel},
    {"channel1", ValueKind::Channel},
    {"channel2", ValueKind::Channel},
    {"channel3", ValueKind::Channel},
    {"blend", ValueKind::Text},
};

// The player's own uniforms, by their index in givenUniforms().
enum Given {
    // Each value indexes givenLocations, which buildShader fills in givenUniforms() order, so this
    // order must follow that list. Channel0 takes four slots in a row, one per channel, which is
    // why EffectTime is Channel0 + 4.
    Resolution,
    Time,
    TimeDelta,
    Frame,
    Mouse,
    Date,
    SampleRate,
    ChannelTime,
    ChannelResolution,
    Channel0,
    EffectTime = Channel0 + 4,
    EffectSpan,
    DemoTimeMs,
    ViewportOrigin,
};

// A fixed value, sent as the SampleRate uniform every frame.
constexpr float SampleRateHz = 44100.0f;

// Joins names and types for error messages: uniforms speed (float) and tint (vec3) give "speed
// (float), tint (vec3)"; an empty list gives "none".
std::string uniformList(const std::vector<DeclaredUniform>& uniforms)
{
    std::string list;
    for (const DeclaredUniform& uniform : uniforms) {
        list += (list.empty() ? "" : ", ") + uniform.name + " (" + uniform.type + ")";
    }
    return list.empty() ? "none" : list;
}

// Empty when every setting fits a float or vector uniform of the file.
std::string checkSettings(const std::string& file, const std::vector<DeclaredUniform>& declared,
                          const std::vector<UniformSetting>& settings)
{
    // Stops at the first setting that does not fit and reports only that one. A given uniform is
    // refused before the file's declarations are searched, so it is refused even when the file
    // declares it.
    for (const UniformSetting& setting : settings) {
        const std::string line = "Line " + std::to_string(setting.line) + ": ";
        if (isGivenUniform(setting.name)) {
            return line + "'" + setting.name + "' is set by the player, not by the script";
        }
        const auto found = std::find_if(declared.begin(), declared.end(),
                                        [&](const DeclaredUniform& d) { return d.name == setting.name; });
        // Components of 0 mark a declared type a script cannot set, which is reported the same as
        // a missing uniform.
        if (found == declared.end() || found->components == 0) {
            return line + "shader '" + file + "' has no float or vector uniform '" + setting.name +
                   "'; its uniforms: " + uniformList(declared);
        }
        // A vec3 given two values gives "'tint' is a vec3 in 'f' and takes 3 values, not 2".
        if (static_cast<std::size_t>(found->components) != setting.components.size()) {
            return line + "'" + setting.name + "' is a " + found->type + " in '" + file + "' and takes " +
                   std::to_string(found->components) + " values, not " + std::to_string(setting.components.size());
        }
    }
    return {};
}

// These names go to prepareShader so that, in GLSL ES, a uniform the script sets keeps being a
// uniform instead of having its default turned into a constant.
std::vector<std::string> namesOf(const std::vector<UniformSetting>& settings)
{
    std::vector<std::string> names;
    for (const UniformSetting& setting : settings) {
        names.push_back(setting.name);
    }
    return names;
}

// No name gives the default ShaderChannel, which bindChannels leaves unbound; ScreenChannel gives
// the screen flag with no texture.
ShaderChannel channelOf(const EffectValues& values, std::string_view key)
{
    const ResourceReference& reference = values.channel(key);
    if (reference.name.empty()) {
        return {};
    }
    if (reference.name == ScreenChannel) {
        return {nullptr, true};
    }
    return {values.texture(reference), false};
}

ShaderSettings shaderSettings(const EffectValues& values)
{
    // The file and blend words are checked before anything is read from them.
    if (std::string problem = shaderDeclarationProblem(values.text("file"), values.text("blend")); !problem.empty()) {
        values.fail(problem);
    }
    ShaderSettings settings;
    settings.file = values.text("file");
    const std::string_view channelKeys[ShaderChannelCount] = {"channel0", "channel1", "channel2", "channel3"};
    for (std::size_t index = 0; index < ShaderChannelCount; ++index) {
        settings.channels[index] = channelOf(values, channelKeys[index]);
    }
    // An unrecognised blend word falls back to None here.
    settings.blend = shaderBlendNamed(values.text("blend")).value_or(ShaderBlend::None);
    settings.uniforms = values.uniforms();
    return settings;
}

} // namespace

constinit const EffectDescriptor ShaderStandardEffect::descriptor{
    .type = {.keyword = "shader_standard", .keys = keys, .takesUniforms = true},
    // Its frame count (iFrame) runs on in a kept effect; a change of its file rebuilds it in place.
    .carriesState = false,
    .make = [](EffectHeader header, const EffectValues& values) -> std::unique_ptr<Effect> {
        // Settings are read once; the effect keeps them const.
        return std::make_unique<ShaderStandardEffect>(std::move(header), shaderSettings(values));
    },
};

// Matching is exact, so "Alpha" or " add" give nullopt; an empty word counts as none.
std::optional<ShaderBlend> shaderBlendNamed(std::string_view word)
{
    if (word.empty() || word == "none") {
        return ShaderBlend::None;
    }
    if (word == "alpha") {
        return ShaderBlend::Alpha;
    }
    if (word == "add") {
        return ShaderBlend::Add;
    }
    if (word == "multiply") {
        return ShaderBlend::Multiply;
    }
    return std::nullopt;
}

std::string shaderDeclarationProblem(const std::string& file, const std::string& blend)
{
    // The file is checked first, so a declaration lacking both reports only the missing file.
    if (file.empty()) {
        return "shader_standard needs a file";
    }
    if (!shaderBlendNamed(blend)) {
        return "blend must be none, alpha, add or multiply, not '" + blend + "'";
    }
    return {};
}

std::variant<BuiltShader, std::string> buildShader(const std::string& file, const std::string& text,
                                                   const std::vector<UniformSetting>& settings)
{
    render::Renderer& renderer = render::current();
    // An embedded (GL ES or WebGL) renderer gets GLSL ES 3.00, any other GLSL 3.30 core.
    const ShaderDialect dialect = renderer.isEmbedded() ? ShaderDialect::Es300 : ShaderDialect::Desktop330;
    auto prepared = prepareShader(text, dialect, namesOf(settings));
    if (auto* error = std::get_if<std::string>(&prepared)) {
        return "shader '" + file + "' " + *error;
    }
    const PreparedShader& shader = std::get<PreparedShader>(prepared);
    // Settings are checked against the prepared file's uniforms before any GL work, so a bad
    // setting is reported without linking.
    if (std::string error = checkSettings(file, shader.uniforms, settings); !error.empty()) {
        return error;
    }
    std::string log;
    BuiltShader built;
    built.program = render::Program::link(shader.vertexSource, shader.fragmentSource, &log);
    if (!built.program) {
        return "shader '" + file + "' does not build:\n" + mapShaderLog(log, file);
    }
    // One location for every given uniform, in list order, whether or not the file uses it; the
    // Given enum indexes this vector.
    for (const GivenUniform& uniform : givenUniforms()) {
        built.givenLocations.push_back(built.program->uniformLocation(std::string(uniform.name)));
    }
    // settingLocations stays index-aligned with settings; setScriptUniforms pairs them by index.
    for (const UniformSetting& setting : settings) {
        built.settingLocations.push_back(built.program->uniformLocation(setting.name));
    }
    // Samplers read their unit once: iChannelN reads unit N.
    renderer.useProgram(*built.program);
    // Unit N goes to the location at Channel0 + N; this is set once here because the units never
    // change for a built program.
    for (int unit = 0; unit < static_cast<int>(ShaderChannelCount); ++unit) {
        renderer.setUniformInt(built.givenLocations[static_cast<std::size_t>(Channel0 + unit)], unit);
    }
    return built;
}

ShaderStandardEffect::ShaderStandardEffect(EffectHeader header, ShaderSettings settings)
    : Effect(std::move(header)), settings(std::move(settings))
{
    // The capture exists exactly when some channel reads the screen; settings are const, so
    // bindChannels can rely on screen being set for such a channel.
    const bool readsScreen = std::any_of(this->settings.channels.begin(), this->settings.channels.end(),
                                         [](const ShaderChannel& channel) { return channel.screen; });
    if (readsScreen) {
        // The capture is sized to the window at construction and shares this effect's begin and
        // end.
        const WindowSize window = stage->windowSize();
        screen = std::make_unique<ScreenCapture>(
            EffectHeader{stage, "", begin, end, OffscreenEffect::SubEffectLayer}, window.width, window.height);
    }
}

std::string ShaderStandardEffect::useSource(const std::string& text)
{
    // On failure shader is left untouched, so a program built earlier keeps drawing.
    auto built = buildShader(settings.file, text, settings.uniforms);
    if (auto* error = std::get_if<std::string>(&built)) {
        return *error;
    }
    shader = std::move(std::get<BuiltShader>(built));
    return {};
}

void ShaderStandardEffect::setGivenUniforms(render::Renderer& renderer, std::uint32_t time,
                                            const ChannelSizes& channelSizes)
{
    const auto at = [&](Given which) { return shader.givenLocations[static_cast<std::size_t>(which)]; };
    const auto setFloats = [&](Given which, int components, int elements, const float* values) {
        renderer.setUniformFloats(at(which), components, elements, values);
    };
    // The picture is the viewport: an effect below may have narrowed it (a capture region).
    const render::Box viewport = renderer.viewport();
    // Viewport origin and size are read each frame, so a narrowed viewport changes both resolution
    // and origin.
    const float origin[2] = {static_cast<float>(viewport.x), static_cast<float>(viewport.y)};
    const float seconds = static_cast<float>(time) / 1000.0f;
    // The first frame gets 0; after that, e.g. previous 1000 ms and time 1016 ms give 0.016 s. The
    // signed subtraction makes a jump backwards negative instead of wrapping.
    const float delta = previousTime ? static_cast<float>(static_cast<std::int64_t>(time) - *previousTime) / 1000.0f
                                     : 0.0f;
    const float resolution[3] = {static_cast<float>(viewport.width), static_cast<float>(viewport.height), 1.0f};
    const float zero[4] = {};
    // Only the w component carries a value: the seconds of demo time.
    const float date[4] = {0.0f, 0.0f, 0.0f, seconds};
    const float channelTimes[ShaderChannelCount] = {seconds, seconds, seconds, seconds};
    // Seconds since the effect began: time 5000 with begin 2000 gives 3.0; span is the effect's
    // length the same way.
    const float effectSeconds = static_cast<float>(static_cast<std::int64_t>(time) - begin) / 1000.0f;
    const float span = static_cast<float>(static_cast<std::int64_t>(end) - begin) / 1000.0f;
    setFloats(Resolution, 3, 1, resolution);
    setFloats(Time, 1, 1, &seconds);
    setFloats(TimeDelta, 1, 1, &delta);
    // The count of frames this effect has drawn since it was made.
    renderer.setUniformInt(at(Frame), static_cast<int>(framesDrawn));
    setFloats(Mouse, 4, 1, zero);
    setFloats(Date, 4, 1, date);
    setFloats(SampleRate, 1, 1, &SampleRateHz);
    setFloats(ChannelTime, 1, ShaderChannelCount, channelTimes);
    setFloats(ChannelResolution, 3, ShaderChannelCount, channelSizes.data());
    setFloats(EffectTime, 1, 1, &effectSeconds);
    setFloats(EffectSpan, 1, 1, &span);
    renderer.setUniformInt(at(DemoTimeMs), static_cast<int>(time));
    setFloats(ViewportOrigin, 2, 1, origin);
}

void ShaderStandardEffect::setScriptUniforms(render::Renderer& renderer, std::uint32_t time) const
{
    // One buffer reused for every uniform; only the first components.size() entries are sent, and
    // checkSettings already held each count to the 1 to 4 values of its float or vector type.
    float values[4] = {};
    for (std::size_t index = 0; index < settings.uniforms.size(); ++index) {
        const std::vector<Param>& components = settings.uniforms[index].components;
        for (std::size_t component = 0; component < components.size(); ++component) {
            values[component] = components[component].valueAt(time);
        }
        renderer.setUniformFloats(shader.settingLocations[index], static_cast<int>(components.size()), 1, values);
    }
}

// Each unit gets its channel's texture.
ShaderStandardEffect::ChannelSizes ShaderStandardEffect::bindChannels(render::Renderer& renderer) const
{
    ChannelSizes sizes{};
    for (std::size_t unit = 0; unit < ShaderChannelCount; ++unit) {
        const ShaderChannel& channel = settings.channels[unit];
        renderer.activeTexture(static_cast<int>(unit));
        if (channel.screen) {
            screen->bind();
        } else if (channel.texture != nullptr) {
            channel.texture->bind();
        } else {
            renderer.bindTexture(0);
            continue;
        }
        // The size is read back from what the unit now has bound, so screen capture and texture
        // are measured the same way.
        const auto [width, height] = renderer.textureSize(renderer.boundTexture(static_cast<int>(unit)));
        // Channel N fills entries 3N to 3N+2: unit 1 at 640 x 360 puts 640, 360, 1 at indices 3,
        // 4, 5.
        sizes[unit * 3] = static_cast<float>(width);
        sizes[unit * 3 + 1] = static_cast<float>(height);
        sizes[unit * 3 + 2] = 1.0f;
    }
    return sizes;
}

// The fixed pipeline's effects bind on unit 0 only: the other units go back to no texture, and
// unit 0 to what it had (an effect may draw with the texture an earlier one left bound).
void ShaderStandardEffect::unbindChannels(render::Renderer& renderer, std::uint32_t unitZeroTexture)
{
    // Units 3 down to 1 are cleared, and the loop ends with unit 0 active, where later effects
    // bind.
    for (int unit = static_cast<int>(ShaderChannelCount) - 1; unit > 0; --unit) {
        renderer.activeTexture(unit);
        renderer.bindTexture(0);
    }
    renderer.activeTexture(0);
    renderer.bindTexture(unitZeroTexture);
}

namespace {

// None disables blending and returns before the enable below; each other mode sets its factors and
// then enables it.
void applyBlend(render::Renderer& renderer, ShaderBlend blend)
{
    using render::BlendFactor;
    switch (blend) {
    case ShaderBlend::None:
        renderer.disable(render::Capability::Blend);
        return;
    case ShaderBlend::Alpha:
        renderer.blendFunc(BlendFactor::SrcAlpha, BlendFactor::OneMinusSrcAlpha);
        break;
    case ShaderBlend::Add:
        renderer.blendFunc(BlendFactor::One, BlendFactor::One);
        break;
    case ShaderBlend::Multiply:
        // Multiply scales the frame's colour by the shader's: source times destination, plus
        // nothing.
        renderer.blendFunc(BlendFactor::DstColor, BlendFactor::Zero);
        break;
    }
    renderer.enable(render::Capability::Blend);
}

} // namespace

void ShaderStandardEffect::render(std::uint32_t time)
{
    // Without a program nothing happens, not even the screen capture.
    if (!shader.program) {
        return;
    }
    render::Renderer& renderer = render::current();
    // Saved before bindChannels changes unit 0, so unbindChannels can put it back.
    const std::uint32_t unitZeroTexture = renderer.boundTexture(0);
    if (screen) {
        // The capture renders before the channels are bound, so the screen channel samples this
        // frame's picture so far.
        screen->render(time);
    }
    const ChannelSizes channelSizes = bindChannels(renderer);
    applyBlend(renderer, settings.blend);
    // The quad is drawn with no depth test.
    renderer.disable(render::Capability::DepthTest);
    // Uniforms go to the program in use: set after the state changes, which may draw what the
    // renderer has batched with its own program.
    renderer.useProgram(*shader.program);
    setGivenUniforms(renderer, time, channelSizes);
    setScriptUniforms(renderer, time);
    // The quad over the whole viewport, as the window-sized quad in screen space was.
    renderer.drawWithProgram(*shader.program);
    // Afterwards blend is left off and depth test on, whatever they were before this effect.
    unbindChannels(renderer, unitZeroTexture);
    renderer.disable(render::Capability::Blend);
    renderer.enable(render::Capability::DepthTest);
    // Both advance only on a drawn frame: iFrame counts drawn frames, and the next delta measures
    // from this time.
    ++framesDrawn;
    previousTime = time;
}
