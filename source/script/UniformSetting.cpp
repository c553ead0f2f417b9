/*
 * Reads what follows a uniform's name: '=' and then either one parameter or a parenthesised,
 * comma-separated list of at least one, each read by readParameter. The setting keeps the
 * tokenizer's line from before '=' is consumed.
 */
#include "script/UniformSetting.h"

#include <utility>

#include "script/CurveReader.h"
#include "script/ScriptTokenizer.h"

UniformSetting readUniformSetting(ScriptTokenizer& tokenizer, std::string name)
{
    UniformSetting setting{std::move(name), {}, tokenizer.lineNumber()};
    tokenizer.expectToken("=");
    if (!tokenizer.tryToken("(")) {
        setting.components.push_back(readParameter(tokenizer));
        return setting;
    }
    do {
        setting.components.push_back(readParameter(tokenizer));
    } while (tokenizer.tryToken(","));
    tokenizer.expectToken(")");
    return setting;
}
