#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "script/Color.h"
#include "script/Curve.h"
#include "script/DeclaredValues.h"
#include "script/UniformSetting.h"

class Model;
class Texture;
class TrackLibrary;
struct EffectDeclaration;

// The resources a script's names stand for, one per graphic and per model declaration, in
// declaration order.
struct DeclaredResources {
    std::span<Texture* const> textures;
    std::span<Model* const> models;
};

// A declaration's values as an effect takes them: texture and model names turned into the
// resources, track parameters reading the run's tracks.
class EffectValues {
public:
    EffectValues(const EffectDeclaration& declaration, const DeclaredResources& resources, TrackLibrary* tracks);

    std::int32_t integer(std::string_view key) const;
    float real(std::string_view key) const;
    bool flag(std::string_view key) const;
    const Color& color(std::string_view key) const;
    Param param(std::string_view key) const;
    const std::vector<std::string>& frames(std::string_view key) const;
    const std::string& text(std::string_view key) const;
    std::vector<UniformSetting> uniforms() const;
    Texture* texture(std::string_view key) const;
    Model* model(std::string_view key) const;
    // As written: a texture's name, "screen" or none.
    const ResourceReference& channel(std::string_view key) const;
    Texture* texture(const ResourceReference& reference) const;

    // A ScriptError at the declaration's closing brace, where all of its values were known.
    [[noreturn]] void fail(const std::string& problem) const;

private:
    Param bound(Param param) const;

    const EffectDeclaration& declaration;
    const DeclaredResources& resources;
    TrackLibrary* tracks;
};
