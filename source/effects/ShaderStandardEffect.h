#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "effects/Effect.h"
#include "effects/EffectDescriptor.h"
#include "effects/ScreenCapture.h"
#include "render/Program.h"
#include "render/Renderer.h"
#include "script/UniformSetting.h"

class Texture;

enum class ShaderBlend { None, Alpha, Add, Multiply };

// "none" (or nothing), "alpha", "add", "multiply"; nullopt for any other word.
std::optional<ShaderBlend> shaderBlendNamed(std::string_view word);

// What is wrong with a shader declaration's file and blend words (the script layer reads them
// as plain text), or empty.
std::string shaderDeclarationProblem(const std::string& file, const std::string& blend);

// What one of iChannel0..3 samples: a texture, the frame drawn so far, or nothing.
struct ShaderChannel {
    Texture* texture = nullptr;
    bool screen = false;
};

constexpr std::size_t ShaderChannelCount = 4;

struct ShaderSettings {
    // As the script names it: messages about the shader name this file.
    std::string file;
    std::array<ShaderChannel, ShaderChannelCount> channels{};
    ShaderBlend blend = ShaderBlend::None;
    std::vector<UniformSetting> uniforms;
};

// A shader file compiled and linked, with where its uniforms are.
struct BuiltShader {
    std::unique_ptr<render::Program> program;
    // Of givenUniforms(), in its order.
    std::vector<int> givenLocations;
    // Of the settings, in their order.
    std::vector<int> settingLocations;
};

// The program for text (the file's contents) in the current renderer's GLSL; the error's text
// when a setting names no float or vector uniform of the file (with the script line and the
// file's uniforms) or the GL refuses the shader (its messages at the file's lines).
std::variant<BuiltShader, std::string> buildShader(const std::string& file, const std::string& text,
                                                   const std::vector<UniformSetting>& settings);

// A GLSL fragment shader over the whole window. It draws nothing until it has a program.
class ShaderStandardEffect : public Effect {
public:
    static const EffectDescriptor descriptor;

    ShaderStandardEffect(EffectHeader header, ShaderSettings settings);

    // Builds the program from the file's text; on failure the program it had stays and the
    // error's text comes back (empty on success).
    std::string useSource(const std::string& text);
    bool hasProgram() const { return shader.program != nullptr; }

    void render(std::uint32_t time) override;

    const ShaderSettings settings;

private:
    // iChannelResolution's values: each channel's width, height, 1 (0s for an empty channel).
    using ChannelSizes = std::array<float, ShaderChannelCount * 3>;

    void setGivenUniforms(render::Renderer& renderer, std::uint32_t time, const ChannelSizes& channelSizes);
    void setScriptUniforms(render::Renderer& renderer, std::uint32_t time) const;
    ChannelSizes bindChannels(render::Renderer& renderer) const;
    static void unbindChannels(render::Renderer& renderer, std::uint32_t unitZeroTexture);

    BuiltShader shader;
    // The window-sized copy of the frame so far, when a channel asks for it.
    std::unique_ptr<ScreenCapture> screen;
    std::uint32_t framesDrawn = 0;
    std::optional<std::uint32_t> previousTime;
};
