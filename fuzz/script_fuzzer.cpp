// The script parser on any text: a ProductionScript or a ScriptError, nothing else.
#include <cstdint>
#include <string>

#include "script/EffectTypes.h"
#include "script/ScriptError.h"
#include "script/ScriptParser.h"

namespace {

// The player's own types come with its effect classes, which this build of the script sources
// alone leaves out; the parser reads any table, and these types hold every kind of value, a
// bounded integer and uniform settings (seeds/script/types.txt declares them).
constexpr KeySpec everyKindKeys[] = {
    {"int", ValueKind::Int},          {"bounded", ValueKind::Int, 1, 64}, {"float", ValueKind::Float},
    {"bool", ValueKind::Bool},        {"colour", ValueKind::Colour},      {"param", ValueKind::Param},
    {"texture", ValueKind::TextureName}, {"model", ValueKind::ModelName}, {"frame", ValueKind::FrameList},
    {"text", ValueKind::Text},        {"channel", ValueKind::Channel},
};
constexpr KeySpec shaderKeys[] = {{"file", ValueKind::Text}, {"channel0", ValueKind::Channel}};

constexpr EffectType everyKind{"every_kind", everyKindKeys};
constexpr EffectType shader{"shader", shaderKeys, true};
constexpr const EffectType* types[] = {&everyKind, &shader};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        ScriptParser(EffectTypeTable(types)).parse(std::string(reinterpret_cast<const char*>(data), size));
    } catch (const ScriptError&) {
    }
    return 0;
}
