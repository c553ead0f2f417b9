#include "script/EffectDeclaration.h"

#include <string>
#include <utility>

#include "script/DeclaredValues.h"
#include "script/EffectTypes.h"
#include "script/KeyLoop.h"
#include "script/ProductionScript.h"
#include "script/ScriptTokenizer.h"

namespace {

std::string readTypeKeyword(ScriptTokenizer& tokenizer)
{
    tokenizer.expectToken("(");
    std::string keyword = tokenizer.readString();
    tokenizer.expectToken(")");
    tokenizer.expectToken("{");
    return keyword;
}

// The base values every declaration gives before its type's keys.
struct EffectHeader {
    std::string name;
    std::int32_t begin = 0;
    std::int32_t end = 0;
    std::int32_t layer = 0;
};

// Ends at the first token that is no header key; that token is left for the type's keys.
EffectHeader readHeader(ScriptTokenizer& tokenizer)
{
    EffectHeader header;
    for (;;) {
        if (tokenizer.tryToken("name")) {
            header.name = tokenizer.readStringValue();
        } else if (tokenizer.tryToken("begin")) {
            header.begin = tokenizer.readIntValue();
        } else if (tokenizer.tryToken("end")) {
            header.end = tokenizer.readIntValue();
        } else if (tokenizer.tryToken("layer")) {
            header.layer = tokenizer.readIntValue();
        } else if (tokenizer.tryToken("#")) {
            tokenizer.skipComment();
        } else {
            return header;
        }
    }
}

// A full stop after the closing brace discards the declaration; the end of the file is no marker.
bool switchedOff(ScriptTokenizer& tokenizer)
{
    return !tokenizer.atEnd() && tokenizer.tryToken(".");
}

} // namespace

void readEffectDeclaration(ScriptTokenizer& tokenizer, const DeclaredNames& names, ProductionScript& script)
{
    const std::string keyword = readTypeKeyword(tokenizer);
    EffectHeader header = readHeader(tokenizer);
    const EffectType* type = findEffectType(keyword);
    if (type == nullptr) {
        // An unknown type with an empty body is accepted and creates nothing.
        if (!tokenizer.tryToken("}")) {
            tokenizer.fail("Error while parsing resources");
        }
        return;
    }
    DeclaredValues values(type->keys, type->takesUniforms);
    readKeyLoop(tokenizer, [&] { return values.readKey(tokenizer); }, "Error while parsing " + keyword);
    const std::size_t closingBrace = tokenizer.position() - 1;
    if (switchedOff(tokenizer)) {
        return;
    }
    values.resolve(names, tokenizer, closingBrace);
    script.effects.push_back({type, std::move(header.name), header.begin, header.end, header.layer,
                              std::move(values), tokenizer.lineNumberAt(closingBrace)});
}
