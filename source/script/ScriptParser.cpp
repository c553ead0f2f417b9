#include "script/ScriptParser.h"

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

// Resources are stored only once their block is complete.
void readGraphic(ScriptTokenizer& tokenizer, DemoSystem& demo)
{
    std::string name;
    std::string file;
    tokenizer.expectToken("{");
    readKeyLoop(
        tokenizer,
        [&] {
            if (tokenizer.tryToken("name")) {
                name = tokenizer.readStringValue();
            } else if (tokenizer.tryToken("file")) {
                file = tokenizer.readStringValue();
            } else {
                return false;
            }
            return true;
        },
        "Error while parsing resources");
    demo.textures.insert(name, std::make_unique<Texture>(name, file));
}

void readModel(ScriptTokenizer& tokenizer, DemoSystem& demo)
{
    std::string name;
    std::string file;
    std::string texturesPath;
    tokenizer.expectToken("{");
    readKeyLoop(
        tokenizer,
        [&] {
            if (tokenizer.tryToken("name")) {
                name = tokenizer.readStringValue();
            } else if (tokenizer.tryToken("file")) {
                file = tokenizer.readStringValue();
            } else if (tokenizer.tryToken("texturesPath")) {
                texturesPath = tokenizer.readStringValue();
            } else {
                return false;
            }
            return true;
        },
        "Error while parsing resources");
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
