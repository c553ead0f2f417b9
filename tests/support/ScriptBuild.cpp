#include "support/ScriptBuild.h"

#include "demo/player/DemoSystem.h"
#include "effects/EffectDescriptors.h"
#include "script/EffectTypes.h"
#include "script/ProductionScript.h"
#include "script/ScriptError.h"
#include "script/ScriptParser.h"
#include "support/ScriptErrorText.h"

// Parses with the registered effect types; a ScriptError is caught so that its first line can be
// returned, and demo.build still runs on whatever was parsed before it.
std::string buildScript(const std::string& script, DemoSystem& demo)
{
    ProductionScript parsed;
    std::string error;
    try {
        ScriptParser(effectTypes()).parse(script, parsed);
    } catch (const ScriptError& scriptError) {
        error = firstLine(scriptError.what());
    }
    demo.build(parsed);
    return error;
}
