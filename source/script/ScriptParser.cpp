#include "script/ScriptParser.h"

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "script/EffectDeclaration.h"
#include "script/KeyLoop.h"
#include "script/ScriptTokenizer.h"

namespace {

// Settings take effect key by key, so an error keeps the keys read before it.
void readSettings(ScriptTokenizer& tokenizer, ScriptSettings& settings)
{
    tokenizer.expectToken("{");
    readKeyLoop(
        tokenizer,
        [&] {
            if (tokenizer.tryToken("title")) {
                settings.title = tokenizer.readStringValue();
            } else if (tokenizer.tryToken("music")) {
                settings.music = tokenizer.readStringValue();
            } else if (tokenizer.tryToken("length")) {
                settings.length = tokenizer.readIntValue();
            } else if (tokenizer.tryToken("start")) {
                settings.start = tokenizer.readIntValue();
            } else {
                return false;
            }
            return true;
        },
        "Error while parsing settings");
}

struct StringKey {
    const char* key;
    std::string* value;
};

// A resource block: string keys tried in the given order.
void readResourceKeys(ScriptTokenizer& tokenizer, std::initializer_list<StringKey> keys)
{
    tokenizer.expectToken("{");
    readKeyLoop(
        tokenizer,
        [&] {
            for (const StringKey& key : keys) {
                if (tokenizer.tryToken(key.key)) {
                    *key.value = tokenizer.readStringValue();
                    return true;
                }
            }
            return false;
        },
        "Error while parsing resources");
}

// Resources are stored only once their block is complete.
template <typename Declaration>
void store(Declaration declaration, std::vector<Declaration>& declarations, DeclarationIndex& index)
{
    index[declaration.name] = declarations.size();
    declarations.push_back(std::move(declaration));
}

void readGraphic(ScriptTokenizer& tokenizer, ProductionScript& script, DeclaredNames& names)
{
    GraphicDeclaration graphic;
    readResourceKeys(tokenizer, {{"name", &graphic.name}, {"file", &graphic.file}});
    store(std::move(graphic), script.graphics, names.graphics);
}

void readModel(ScriptTokenizer& tokenizer, ProductionScript& script, DeclaredNames& names)
{
    ModelDeclaration model;
    readResourceKeys(tokenizer,
                     {{"name", &model.name}, {"file", &model.file}, {"texturesPath", &model.texturesPath}});
    store(std::move(model), script.models, names.models);
}

} // namespace

ProductionScript ScriptParser::parse(const std::string& scriptText)
{
    ProductionScript script;
    parse(scriptText, script);
    return script;
}

void ScriptParser::parse(const std::string& scriptText, ProductionScript& script)
{
    ScriptTokenizer tokenizer(scriptText);
    DeclaredNames names;
    while (!tokenizer.atEnd()) {
        if (tokenizer.tryToken("settings")) {
            readSettings(tokenizer, script.settings);
        } else if (tokenizer.tryToken("graphic")) {
            readGraphic(tokenizer, script, names);
        } else if (tokenizer.tryToken("model")) {
            readModel(tokenizer, script, names);
        } else if (tokenizer.tryToken("effect")) {
            readEffectDeclaration(tokenizer, names, script);
        } else if (tokenizer.tryToken("#")) {
            tokenizer.skipComment();
        } else {
            tokenizer.fail("No valid token found");
        }
    }
}
