#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "script/Color.h"
#include "script/Curve.h"
#include "script/UniformSetting.h"

class ScriptTokenizer;

// A texture or model name as written, and the declaration it stands for: the index of the
// last graphic (or model) declaration under that name before the effect closed.
struct ResourceReference {
    std::string name;
    std::size_t declaration = 0;
};

// Names declared so far, each to the index of its latest declaration.
using DeclarationIndex = std::map<std::string, std::size_t, std::less<>>;

struct DeclaredNames {
    DeclarationIndex graphics;
    DeclarationIndex models;
};

// Text is a plain string; a Channel is a texture name, the word "screen" or empty (nothing).
enum class ValueKind { Int, Float, Bool, Colour, Param, TextureName, ModelName, FrameList, Text, Channel };

// The channel that stands for the frame drawn so far rather than for a texture.
inline constexpr std::string_view ScreenChannel = "screen";

// One key of an effect type. Integers outside min..max would break the effect (a division by
// zero or a buffer overrun), so they are refused when the declaration closes.
struct KeySpec {
    std::string_view key;
    ValueKind kind;
    std::int32_t min = std::numeric_limits<std::int32_t>::min();
    std::int32_t max = std::numeric_limits<std::int32_t>::max();
};

// The values of one declaration's type keys, with the defaults of the keys it omits.
class DeclaredValues {
public:
    // With takesUniforms, a word that is none of the keys sets a shader uniform of that name.
    explicit DeclaredValues(std::span<const KeySpec> keys, bool takesUniforms = false);

    // Tries the keys in their order and reads the value of the first that matches. A type that
    // takes uniforms reads the whole word first, so that a uniform may begin with a key.
    bool readKey(ScriptTokenizer& tokenizer);
    // Looks texture and model names up among the declarations so far and checks integer
    // ranges; errors carry the line of position, the declaration's closing brace, and the
    // line of the key at fault in their second line.
    void resolve(const DeclaredNames& names, const ScriptTokenizer& tokenizer, std::size_t position);

    // The key's line in the script; 0 when the declaration leaves it out.
    int keyLine(std::string_view key) const;
    // A key given a second time (not a frame list, which takes every one): its line and the
    // line that gave it first.
    struct RepeatedKey {
        std::string_view key;
        int line;
        int firstLine;
    };
    const std::vector<RepeatedKey>& repeatedKeys() const { return repeated; }

    std::int32_t integer(std::string_view key) const;
    float real(std::string_view key) const;
    bool flag(std::string_view key) const;
    const Color& color(std::string_view key) const;
    const Param& param(std::string_view key) const;
    const ResourceReference& texture(std::string_view key) const;
    const ResourceReference& model(std::string_view key) const;
    const std::vector<std::string>& frames(std::string_view key) const;
    const std::string& text(std::string_view key) const;
    // A texture channel's reference; its declaration means nothing for "screen" or no name.
    const ResourceReference& channel(std::string_view key) const;
    // In the order of their first setting; a repeated name keeps its last value.
    const std::vector<UniformSetting>& uniforms() const { return uniformSettings; }

    // The same keys with equal values. Texture and model references compare by name: which
    // declaration each stands for is for the caller to compare, through references().
    bool sameAs(const DeclaredValues& other) const;
    // The declaration indices of the textures (kind TextureName) or models (ModelName) the
    // values name, in key order.
    std::vector<std::size_t> references(ValueKind kind) const;

private:
    // Equal by name alone, for sameAs.
    struct TextureName : ResourceReference {
        bool operator==(const TextureName& other) const { return name == other.name; }
    };
    struct ModelName : ResourceReference {
        bool operator==(const ModelName& other) const { return name == other.name; }
    };
    using Value = std::variant<std::int32_t, float, bool, Color, Param, TextureName, ModelName,
                               std::vector<std::string>, std::string>;

    static Value defaultValue(ValueKind kind);
    // Records the key's line (and a repeat) before reading its value.
    void readKnownKey(ScriptTokenizer& tokenizer, std::size_t index);
    void readValue(ScriptTokenizer& tokenizer, std::size_t index);
    bool readWordKey(ScriptTokenizer& tokenizer);
    void setUniform(UniformSetting setting);
    void resolveValue(const DeclaredNames& names, const ScriptTokenizer& tokenizer, std::size_t position,
                      std::size_t index);
    template <typename T>
    const T& get(std::string_view key) const;
    std::size_t indexOf(std::string_view key) const;
    // "KEY = VALUE on line N", or that the key is left out.
    std::string givenAs(std::size_t index, const std::string& value) const;

    std::span<const KeySpec> keys;
    std::vector<Value> values;
    std::vector<int> lines;
    std::vector<RepeatedKey> repeated;
    bool takesUniforms;
    std::vector<UniformSetting> uniformSettings;
};
