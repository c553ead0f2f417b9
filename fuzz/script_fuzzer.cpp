// The script parser on any text: a ProductionScript or a ScriptError, nothing else.
#include <cstdint>
#include <string>

#include "script/ScriptError.h"
#include "script/ScriptParser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        ScriptParser().parse(std::string(reinterpret_cast<const char*>(data), size));
    } catch (const ScriptError&) {
    }
    return 0;
}
