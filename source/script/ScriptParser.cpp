#include "script/ScriptParser.h"

#include <initializer_list>
#include <memory>
#include <string>

#include "demo/DemoSystem.h"
#include "script/EffectDeclaration.h"
#include "script/KeyLoop.h"
#include "script/ScriptTokenizer.h"

namespace {

// Settings take effect key by key, so an error keeps the keys read before it.
void readSettings(ScriptTokenizer& tokenizer, DemoSystem& demo)
{
    tokenizer.expectToken("{");
    readKeyLoop(
        tokenizer,
        [&] {
            if (tokenizer.tryToken("title")) {
                demo.title = tokenizer.readStringValue();
            } else if (tokenizer.tryToken("music")) {
                demo.musicFile = tokenizer.readStringValue();
            } else if (tokenizer.tryToken("length")) {
                demo.length = tokenizer.readIntValue();
            } else if (tokenizer.tryToken("start")) {
                demo.start = tokenizer.readIntValue();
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
void readGraphic(ScriptTokenizer& tokenizer, DemoSystem& demo)
{
    std::string name;
    std::string file;
    readResourceKeys(tokenizer, {{"name", &name}, {"file", &file}});
    demo.textures.insert(name, std::make_unique<Texture>(name, file));
}

void readModel(ScriptTokenizer& tokenizer, DemoSystem& demo)
{
    std::string name;
    std::string file;
    std::string texturesPath;
    readResourceKeys(tokenizer, {{"name", &name}, {"file", &file}, {"texturesPath", &texturesPath}});
    demo.models.insert(name, std::make_unique<Model>(&demo, name, file, texturesPath));
}

} // namespace

void ScriptParser::parse(const std::string& scriptText, DemoSystem& target)
{
    ScriptTokenizer tokenizer(scriptText);
    while (!tokenizer.atEnd()) {
        if (tokenizer.tryToken("settings")) {
            readSettings(tokenizer, target);
        } else if (tokenizer.tryToken("graphic")) {
            readGraphic(tokenizer, target);
        } else if (tokenizer.tryToken("model")) {
            readModel(tokenizer, target);
        } else if (tokenizer.tryToken("effect")) {
            readEffectDeclaration(tokenizer, target);
        } else if (tokenizer.tryToken("#")) {
            tokenizer.skipComment();
        } else {
            tokenizer.fail("No valid token found");
        }
    }
}
