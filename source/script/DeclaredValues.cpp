/*
 * Holds the values of one effect's keys, one slot per KeySpec, each starting at its kind's
 * default. readKey matches a key word, records the line it was given on and parses the value by
 * kind; an effect taking uniforms also accepts other words as uniform settings. resolve runs
 * afterwards, once the declared names are known, to link texture and model names to their
 * declarations and range-check integers, and references reads those links back. Typed getters look
 * a key up by name and throw on a key or type the table lacks.
 */
#include "script/DeclaredValues.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "script/CurveReader.h"
#include "script/ScriptTokenizer.h"
#include "script/UnexpectedToken.h"

// keys is a span, so the KeySpec table must outlive this object; a line of 0 marks a key not
// given.
DeclaredValues::DeclaredValues(std::span<const KeySpec> keys, bool takesUniforms)
    : keys(keys), lines(keys.size(), 0), takesUniforms(takesUniforms)
{
    values.reserve(keys.size());
    for (const KeySpec& spec : keys) {
        values.push_back(defaultValue(spec.kind));
    }
}

DeclaredValues::Value DeclaredValues::defaultValue(ValueKind kind)
{
    switch (kind) {
    case ValueKind::Int:
        return std::int32_t{0};
    case ValueKind::Float:
        return 0.0f;
    case ValueKind::Bool:
        return false;
    case ValueKind::Colour:
        return Color();
    case ValueKind::Param:
        return Param::constant(0.0f);
    case ValueKind::TextureName:
    case ValueKind::Channel:
        return TextureName();
    case ValueKind::ModelName:
        return ModelName();
    case ValueKind::FrameList:
        return std::vector<std::string>();
    case ValueKind::Text:
        return std::string();
    }
    throw std::logic_error("unknown value kind");
}

bool DeclaredValues::readKey(ScriptTokenizer& tokenizer)
{
    // With uniforms any identifier counts, so this returns false only when no identifier comes
    // next.
    if (takesUniforms) {
        return readWordKey(tokenizer);
    }
    for (std::size_t index = 0; index < keys.size(); ++index) {
        if (tokenizer.tryToken(keys[index].key)) {
            readKnownKey(tokenizer, index);
            return true;
        }
    }
    return false;
}

void DeclaredValues::readKnownKey(ScriptTokenizer& tokenizer, std::size_t index)
{
    const int line = tokenizer.lineNumber();
    // A frame list gathers one entry per occurrence, so repeating it is expected; any other key
    // given twice is logged with both lines, and the later value wins.
    if (lines[index] != 0 && keys[index].kind != ValueKind::FrameList) {
        repeated.push_back({keys[index].key, line, lines[index]});
    }
    // Stored before the value is read, so givenAs can point at this line.
    lines[index] = line;
    readValue(tokenizer, index);
}

bool DeclaredValues::readWordKey(ScriptTokenizer& tokenizer)
{
    std::string word = tokenizer.readIdentifier();
    if (word.empty()) {
        return false;
    }
    // A key word is read as that key even when uniforms are taken, so a uniform cannot share a
    // key's name.
    const auto known = std::find_if(keys.begin(), keys.end(), [&](const KeySpec& spec) { return spec.key == word; });
    if (known != keys.end()) {
        readKnownKey(tokenizer, static_cast<std::size_t>(known - keys.begin()));
    } else {
        setUniform(readUniformSetting(tokenizer, std::move(word)));
    }
    return true;
}

void DeclaredValues::setUniform(UniformSetting setting)
{
    // A uniform set twice keeps its first position but takes the later setting.
    const auto same = std::find_if(uniformSettings.begin(), uniformSettings.end(),
                                   [&](const UniformSetting& earlier) { return earlier.name == setting.name; });
    if (same != uniformSettings.end()) {
        *same = std::move(setting);
    } else {
        uniformSettings.push_back(std::move(setting));
    }
}

void DeclaredValues::readValue(ScriptTokenizer& tokenizer, std::size_t index)
{
    Value& value = values[index];
    switch (keys[index].kind) {
    case ValueKind::Int:
        value = tokenizer.readIntValue();
        break;
    case ValueKind::Float:
        value = tokenizer.readFloatValue();
        break;
    case ValueKind::Bool:
        value = tokenizer.readBoolValue();
        break;
    case ValueKind::Colour:
        value = tokenizer.readColorValue();
        break;
    case ValueKind::Param:
        value = readParameterValue(tokenizer);
        break;
    case ValueKind::TextureName:
    case ValueKind::Channel:
        value = TextureName{{tokenizer.readStringValue()}};
        break;
    case ValueKind::Text:
        value = tokenizer.readStringValue();
        break;
    case ValueKind::ModelName:
        value = ModelName{{tokenizer.readStringValue()}};
        break;
    case ValueKind::FrameList:
        // Appends instead of replacing, so each frame line adds one name.
        std::get<std::vector<std::string>>(value).push_back(tokenizer.readStringValue());
        break;
    }
}

// All errors report at position, given for the whole effect; the key's own line is carried in the
// message by givenAs.
void DeclaredValues::resolve(const DeclaredNames& names, const ScriptTokenizer& tokenizer, std::size_t position)
{
    for (std::size_t index = 0; index < keys.size(); ++index) {
        resolveValue(names, tokenizer, position, index);
    }
}

namespace {

// A channel without a texture to look up.
bool namesNoTexture(const KeySpec& spec, const ResourceReference& reference)
{
    // Such a channel is looked up nowhere, neither in resolve nor in references.
    return spec.kind == ValueKind::Channel && (reference.name.empty() || reference.name == ScreenChannel);
}

// False for a name nothing declared.
bool findDeclaration(const DeclarationIndex& index, ResourceReference& reference)
{
    const auto found = index.find(reference.name);
    if (found == index.end()) {
        return false;
    }
    reference.declaration = found->second;
    return true;
}

// What a name that nothing declared is missing, and what is declared instead.
std::string unknownName(const std::string& section, const std::string& name, const DeclarationIndex& index)
{
    // Every declared name is listed in the index's own order after a didYouMean suggestion; an
    // empty index reads as none.
    std::vector<std::string_view> names;
    for (const auto& [declared, declaration] : index) {
        names.push_back(declared);
    }
    return "no " + section + " named '" + name + "' is declared before this effect" + didYouMean(name, names) +
           "; declared so far: " + (names.empty() ? "none" : joined(names));
}

std::string rangeText(const KeySpec& spec)
{
    // An unbounded maximum with min 1 gives "at least 1"; min 1 and max 8 give "1 to 8".
    if (spec.max == std::numeric_limits<std::int32_t>::max()) {
        return "at least " + std::to_string(spec.min);
    }
    return std::to_string(spec.min) + " to " + std::to_string(spec.max);
}

} // namespace

void DeclaredValues::resolveValue(const DeclaredNames& names, const ScriptTokenizer& tokenizer,
                                  std::size_t position, std::size_t index)
{
    const KeySpec& spec = keys[index];
    Value& value = values[index];
    // Only names and integers are checked; floats, flags, colours, params, text and frame lists
    // pass as read.
    if (auto* texture = std::get_if<TextureName>(&value)) {
        // A plain texture key is looked up even when left out, and the message then says so
        // through givenAs.
        if (!namesNoTexture(spec, *texture) && !findDeclaration(names.graphics, *texture)) {
            tokenizer.failAt(position, "Unknown texture '" + texture->name + "'",
                             givenAs(index, "\"" + texture->name + "\"") + ": " +
                                 unknownName("graphic", texture->name, names.graphics));
        }
    } else if (auto* model = std::get_if<ModelName>(&value)) {
        if (!findDeclaration(names.models, *model)) {
            tokenizer.failAt(position, "Unknown model '" + model->name + "'",
                             givenAs(index, "\"" + model->name + "\"") + ": " +
                                 unknownName("model", model->name, names.models));
        }
    } else if (auto* number = std::get_if<std::int32_t>(&value)) {
        if (*number < spec.min || *number > spec.max) {
            tokenizer.failAt(position, std::string(spec.key) + " must be " + rangeText(spec),
                             givenAs(index, std::to_string(*number)));
        }
    }
}

std::string DeclaredValues::givenAs(std::size_t index, const std::string& value) const
{
    const std::string key(keys[index].key);
    // A key count left out with value 0 gives "count is left out, so it is 0".
    if (lines[index] == 0) {
        return key + " is left out, so it is " + value;
    }
    return key + " = " + value + " on line " + std::to_string(lines[index]);
}

std::size_t DeclaredValues::indexOf(std::string_view key) const
{
    for (std::size_t index = 0; index < keys.size(); ++index) {
        if (keys[index].key == key) {
            return index;
        }
    }
    // An unknown key is a programming error rather than a script error, so it throws logic_error.
    throw std::logic_error("effect type has no key " + std::string(key));
}

template <typename T>
const T& DeclaredValues::get(std::string_view key) const
{
    // std::get throws bad_variant_access when the key's kind stores another type than the one
    // asked for.
    return std::get<T>(values[indexOf(key)]);
}

int DeclaredValues::keyLine(std::string_view key) const
{
    return lines[indexOf(key)];
}

std::int32_t DeclaredValues::integer(std::string_view key) const
{
    return get<std::int32_t>(key);
}

float DeclaredValues::real(std::string_view key) const
{
    return get<float>(key);
}

bool DeclaredValues::flag(std::string_view key) const
{
    return get<bool>(key);
}

const Color& DeclaredValues::color(std::string_view key) const
{
    return get<Color>(key);
}

const Param& DeclaredValues::param(std::string_view key) const
{
    return get<Param>(key);
}

const ResourceReference& DeclaredValues::texture(std::string_view key) const
{
    return get<TextureName>(key);
}

const ResourceReference& DeclaredValues::model(std::string_view key) const
{
    return get<ModelName>(key);
}

const std::vector<std::string>& DeclaredValues::frames(std::string_view key) const
{
    return get<std::vector<std::string>>(key);
}

const std::string& DeclaredValues::text(std::string_view key) const
{
    return get<std::string>(key);
}

const ResourceReference& DeclaredValues::channel(std::string_view key) const
{
    // Channel keys hold a TextureName too, so this reads the same alternative as texture.
    return get<TextureName>(key);
}

bool DeclaredValues::sameAs(const DeclaredValues& other) const
{
    // The spec table is compared by address, so only values built from the same table can match;
    // key lines and repeated keys take no part.
    return keys.data() == other.keys.data() && keys.size() == other.keys.size() && values == other.values &&
           uniformSettings == other.uniformSettings;
}

std::vector<std::size_t> DeclaredValues::references(ValueKind kind) const
{
    std::vector<std::size_t> declarations;
    for (std::size_t index = 0; index < keys.size(); ++index) {
        const KeySpec& spec = keys[index];
        // Asking for TextureName also gathers channel keys.
        const ValueKind asKind = spec.kind == ValueKind::Channel ? ValueKind::TextureName : spec.kind;
        if (asKind != kind) {
            continue;
        }
        if (const auto* texture = std::get_if<TextureName>(&values[index])) {
            // Declarations are read as resolve left them, so this means something only after
            // resolve; channels needing no texture are skipped.
            if (!namesNoTexture(spec, *texture)) {
                declarations.push_back(texture->declaration);
            }
        } else if (const auto* model = std::get_if<ModelName>(&values[index])) {
            declarations.push_back(model->declaration);
        }
    }
    return declarations;
}
