#include "effects/ShaderStandardEffect.h"

#include <GL/gl.h>

#include <algorithm>
#include <utility>

#include "effects/OffscreenEffect.h"
#include "effects/ScreenSpace.h"
#include "effects/ShaderSource.h"
#include "effects/Stage.h"
#include "media/Texture.h"

namespace {

// The player's own uniforms, by their index in givenUniforms().
enum Given {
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

constexpr float SampleRateHz = 44100.0f;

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
    for (const UniformSetting& setting : settings) {
        const std::string line = "Line " + std::to_string(setting.line) + ": ";
        if (isGivenUniform(setting.name)) {
            return line + "'" + setting.name + "' is set by the player, not by the script";
        }
        const auto found = std::find_if(declared.begin(), declared.end(),
                                        [&](const DeclaredUniform& d) { return d.name == setting.name; });
        if (found == declared.end() || found->components == 0) {
            return line + "shader '" + file + "' has no float or vector uniform '" + setting.name +
                   "'; its uniforms: " + uniformList(declared);
        }
        if (static_cast<std::size_t>(found->components) != setting.components.size()) {
            return line + "'" + setting.name + "' is a " + found->type + " in '" + file + "' and takes " +
                   std::to_string(found->components) + " values, not " + std::to_string(setting.components.size());
        }
    }
    return {};
}

} // namespace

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

std::variant<BuiltShader, std::string> buildShader(const std::string& file, const std::string& text,
                                                   const std::vector<UniformSetting>& settings)
{
    auto prepared = prepareShader(text);
    if (auto* error = std::get_if<std::string>(&prepared)) {
        return "shader '" + file + "' " + *error;
    }
    const PreparedShader& shader = std::get<PreparedShader>(prepared);
    if (std::string error = checkSettings(file, shader.uniforms, settings); !error.empty()) {
        return error;
    }
    std::string log;
    BuiltShader built;
    built.program = ShaderProgram::link(shader.vertexSource, shader.fragmentSource, &log);
    if (!built.program) {
        return "shader '" + file + "' does not build:\n" + mapShaderLog(log, file);
    }
    for (const GivenUniform& uniform : givenUniforms()) {
        built.givenLocations.push_back(built.program->uniformLocation(std::string(uniform.name)));
    }
    for (const UniformSetting& setting : settings) {
        built.settingLocations.push_back(built.program->uniformLocation(setting.name));
    }
    // Samplers read their unit once: iChannelN reads unit N.
    built.program->use();
    for (int unit = 0; unit < static_cast<int>(ShaderChannelCount); ++unit) {
        ShaderProgram::setInt(built.givenLocations[static_cast<std::size_t>(Channel0 + unit)], unit);
    }
    ShaderProgram::useNone();
    return built;
}

ShaderStandardEffect::ShaderStandardEffect(EffectHeader header, ShaderSettings settings)
    : Effect(std::move(header)), settings(std::move(settings))
{
    const bool readsScreen = std::any_of(this->settings.channels.begin(), this->settings.channels.end(),
                                         [](const ShaderChannel& channel) { return channel.screen; });
    if (readsScreen) {
        const WindowSize window = stage->windowSize();
        screen = std::make_unique<ScreenCapture>(
            EffectHeader{stage, "", begin, end, OffscreenEffect::SubEffectLayer}, window.width, window.height);
    }
}

std::string ShaderStandardEffect::useSource(const std::string& text)
{
    auto built = buildShader(settings.file, text, settings.uniforms);
    if (auto* error = std::get_if<std::string>(&built)) {
        return *error;
    }
    shader = std::move(std::get<BuiltShader>(built));
    return {};
}

void ShaderStandardEffect::setGivenUniforms(std::uint32_t time)
{
    const auto at = [&](Given which) { return shader.givenLocations[static_cast<std::size_t>(which)]; };
    // The picture is the viewport: an effect below may have narrowed it (a capture region).
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    const float origin[2] = {static_cast<float>(viewport[0]), static_cast<float>(viewport[1])};
    const float seconds = static_cast<float>(time) / 1000.0f;
    const float delta = previousTime ? static_cast<float>(static_cast<std::int64_t>(time) - *previousTime) / 1000.0f
                                     : 0.0f;
    const float resolution[3] = {static_cast<float>(viewport[2]), static_cast<float>(viewport[3]), 1.0f};
    const float zero[4] = {};
    const float date[4] = {0.0f, 0.0f, 0.0f, seconds};
    const float channelTimes[ShaderChannelCount] = {seconds, seconds, seconds, seconds};
    const float effectSeconds = static_cast<float>(static_cast<std::int64_t>(time) - begin) / 1000.0f;
    const float span = static_cast<float>(static_cast<std::int64_t>(end) - begin) / 1000.0f;
    ShaderProgram::setFloats(at(Resolution), 3, 1, resolution);
    ShaderProgram::setFloats(at(Time), 1, 1, &seconds);
    ShaderProgram::setFloats(at(TimeDelta), 1, 1, &delta);
    ShaderProgram::setInt(at(Frame), static_cast<int>(framesDrawn));
    ShaderProgram::setFloats(at(Mouse), 4, 1, zero);
    ShaderProgram::setFloats(at(Date), 4, 1, date);
    ShaderProgram::setFloats(at(SampleRate), 1, 1, &SampleRateHz);
    ShaderProgram::setFloats(at(ChannelTime), 1, ShaderChannelCount, channelTimes);
    ShaderProgram::setFloats(at(EffectTime), 1, 1, &effectSeconds);
    ShaderProgram::setFloats(at(EffectSpan), 1, 1, &span);
    ShaderProgram::setInt(at(DemoTimeMs), static_cast<int>(time));
    ShaderProgram::setFloats(at(ViewportOrigin), 2, 1, origin);
}

void ShaderStandardEffect::setScriptUniforms(std::uint32_t time) const
{
    float values[4] = {};
    for (std::size_t index = 0; index < settings.uniforms.size(); ++index) {
        const std::vector<Param>& components = settings.uniforms[index].components;
        for (std::size_t component = 0; component < components.size(); ++component) {
            values[component] = components[component].valueAt(time);
        }
        ShaderProgram::setFloats(shader.settingLocations[index], static_cast<int>(components.size()), 1, values);
    }
}

// Each unit gets its texture, and iChannelResolution the sizes (0 for an empty channel).
void ShaderStandardEffect::bindChannels() const
{
    float sizes[ShaderChannelCount][3] = {};
    for (std::size_t unit = 0; unit < ShaderChannelCount; ++unit) {
        const ShaderChannel& channel = settings.channels[unit];
        ShaderProgram::selectTextureUnit(static_cast<int>(unit));
        if (channel.screen) {
            screen->bind();
        } else if (channel.texture != nullptr) {
            channel.texture->bind();
        } else {
            glBindTexture(GL_TEXTURE_2D, 0);
            continue;
        }
        GLint width = 0;
        GLint height = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
        sizes[unit][0] = static_cast<float>(width);
        sizes[unit][1] = static_cast<float>(height);
        sizes[unit][2] = 1.0f;
    }
    ShaderProgram::setFloats(shader.givenLocations[ChannelResolution], 3, ShaderChannelCount, &sizes[0][0]);
}

// The fixed pipeline's effects bind on unit 0 only: the other units go back to no texture, and
// unit 0 to what it had (an effect may draw with the texture an earlier one left bound).
void ShaderStandardEffect::unbindChannels(GLuint unitZeroTexture)
{
    for (int unit = static_cast<int>(ShaderChannelCount) - 1; unit > 0; --unit) {
        ShaderProgram::selectTextureUnit(unit);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    ShaderProgram::selectTextureUnit(0);
    glBindTexture(GL_TEXTURE_2D, unitZeroTexture);
}

namespace {

void applyBlend(ShaderBlend blend)
{
    switch (blend) {
    case ShaderBlend::None:
        glDisable(GL_BLEND);
        return;
    case ShaderBlend::Alpha:
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        break;
    case ShaderBlend::Add:
        glBlendFunc(GL_ONE, GL_ONE);
        break;
    case ShaderBlend::Multiply:
        glBlendFunc(GL_DST_COLOR, GL_ZERO);
        break;
    }
    glEnable(GL_BLEND);
}

} // namespace

void ShaderStandardEffect::render(std::uint32_t time)
{
    if (!shader.program) {
        return;
    }
    GLint unitZeroTexture = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &unitZeroTexture);
    if (screen) {
        screen->render(time);
    }
    const WindowSize window = stage->windowSize();
    shader.program->use();
    setGivenUniforms(time);
    setScriptUniforms(time);
    bindChannels();
    applyBlend(settings.blend);
    glDisable(GL_DEPTH_TEST);
    {
        ScreenSpace bracket(window.width, window.height);
        drawFullQuad(static_cast<float>(window.width), static_cast<float>(window.height));
    }
    ShaderProgram::useNone();
    unbindChannels(static_cast<GLuint>(unitZeroTexture));
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    ++framesDrawn;
    previousTime = time;
}
