#include "script/EffectDeclaration.h"

#include <string>

#include "demo/DemoSystem.h"
#include "script/DeclaredValues.h"
#include "script/EffectTypes.h"
#include "script/KeyLoop.h"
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

// Ends at the first token that is no header key; that token is left for the type's keys.
EffectHeader readHeader(ScriptTokenizer& tokenizer, DemoSystem& demo)
{
    EffectHeader header;
    header.owner = &demo;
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

void readEffectDeclaration(ScriptTokenizer& tokenizer, DemoSystem& demo)
{
    const std::string keyword = readTypeKeyword(tokenizer);
    const EffectHeader header = readHeader(tokenizer, demo);
    const EffectType* type = findEffectType(keyword);
    if (type == nullptr) {
        // An unknown type with an empty body is accepted and creates nothing.
        if (!tokenizer.tryToken("}")) {
            tokenizer.fail("Error while parsing resources");
        }
        return;
    }
    DeclaredValues values(type->keys);
    readKeyLoop(tokenizer, [&] { return values.readKey(tokenizer); }, "Error while parsing " + keyword);
    const std::size_t closingBrace = tokenizer.position() - 1;
    if (switchedOff(tokenizer)) {
        return;
    }
    values.resolve(demo, tokenizer, closingBrace);
    demo.effects.insert(header.name, type->build(header, values));
}
