/*
 * Reads script.txt section by section: the top loop dispatches on settings, graphic, model, effect
 * or a comment, and each block body goes through readKeyLoop. Graphic and model blocks are stored
 * in script and indexed in DeclaredNames only once their brace closes. Effect declarations receive
 * that index, so an effect sees only the resources declared above it. Settings are written
 * straight into script.settings, and a tempo change is handed to the tokenizer at once, so it
 * holds the tempo for everything read after it. An error is thrown from the tokenizer, leaving
 * script with whatever was stored before it.
 */
#include "script/ScriptParser.h"

#include <cstdio>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "script/EffectDeclaration.h"
#include "script/KeyLoop.h"
#include "script/ScriptTokenizer.h"
#include "script/UnexpectedToken.h"

namespace {

// Fast enough for any music and slow enough that a beat lasts a millisecond or more.
constexpr float FastestBpm = 60000.0f;
// Matches the range named in readRowsPerBeat's message.
constexpr std::int32_t MostRowsPerBeat = 1024;

std::string shortNumber(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

float readBpm(ScriptTokenizer& tokenizer)
{
    // Saved before the value is read, so that an error points at the value and not past it.
    const std::size_t at = tokenizer.position();
    const float bpm = tokenizer.readFloatValue();
    // Written as a negated range test so that NaN, for which every comparison is false, is refused
    // too.
    if (!(bpm > 0.0f && bpm <= FastestBpm)) {
        tokenizer.failAt(at, "Error while parsing settings",
                         "bpm = " + shortNumber(bpm) + ": beats per minute are a number above 0, at most 60000");
    }
    return bpm;
}

std::int32_t readRowsPerBeat(ScriptTokenizer& tokenizer)
{
    const std::size_t at = tokenizer.position();
    const std::int32_t rows = tokenizer.readIntValue();
    if (rows < 1 || rows > MostRowsPerBeat) {
        tokenizer.failAt(at, "Error while parsing settings",
                         "rowsPerBeat = " + std::to_string(rows) + ": a beat has 1 to 1024 rows");
    }
    return rows;
}

// Settings take effect key by key, so an error keeps the keys read before it.
void readSettings(ScriptTokenizer& tokenizer, ScriptSettings& settings)
{
    const ScriptTokenizer::Block block(tokenizer, "settings block");
    tokenizer.expectToken("{");
    readKeyLoop(
        tokenizer,
        [&] {
            if (tokenizer.tryToken("title")) {
                settings.title = tokenizer.readStringValue();
            } else if (tokenizer.tryToken("music")) {
                settings.music = tokenizer.readStringValue();
            } else if (tokenizer.tryToken("length")) {
                settings.length = tokenizer.readTimeValue();
            } else if (tokenizer.tryToken("start")) {
                settings.start = tokenizer.readTimeValue();
            } else if (tokenizer.tryToken("bpm")) {
                settings.tempo.bpm = readBpm(tokenizer);
                // The tokenizer gets the current pair after each of bpm and rowsPerBeat; until bpm
                // is given, it stays 0, which means no tempo.
                tokenizer.setTempo(settings.tempo);
            } else if (tokenizer.tryToken("rowsPerBeat")) {
                settings.tempo.rowsPerBeat = readRowsPerBeat(tokenizer);
                tokenizer.setTempo(settings.tempo);
            } else {
                return false;
            }
            return true;
        },
        "Error while parsing settings",
        {"settings", "key", {"title", "music", "length", "start", "bpm", "rowsPerBeat"}, {}});
}

struct StringKey {
    std::string_view key;
    std::string* value;
};

// A resource block (graphic or model): string keys tried in the given order.
void readResourceKeys(ScriptTokenizer& tokenizer, const char* section, std::initializer_list<StringKey> keys)
{
    const ScriptTokenizer::Block block(tokenizer, std::string(section) + " block");
    BlockKeys known{section, "key", {}, {}};
    for (const StringKey& key : keys) {
        known.keys.push_back(key.key);
    }
    tokenizer.expectToken("{");
    readKeyLoop(
        tokenizer,
        [&] {
            // Keys are tried in the given order and the first match is read; a key given twice
            // simply overwrites the earlier value.
            for (const StringKey& key : keys) {
                if (tokenizer.tryToken(key.key)) {
                    *key.value = tokenizer.readStringValue();
                    return true;
                }
            }
            return false;
        },
        "Error while parsing resources", known);
}

// Resources are stored only once their block is complete.
template <typename Declaration>
void store(Declaration declaration, std::vector<Declaration>& declarations, DeclarationIndex& index)
{
    // The index is taken before push_back, so it is the new element's position. A name declared
    // again points to the later entry: graphic "a" declared twice maps to 0, then to 1.
    index[declaration.name] = declarations.size();
    declarations.push_back(std::move(declaration));
}

void readGraphic(ScriptTokenizer& tokenizer, ProductionScript& script, DeclaredNames& names)
{
    GraphicDeclaration graphic;
    graphic.line = tokenizer.lineNumber();
    // The pointers refer to members of graphic, which stays in place until store moves it after
    // the block is read.
    readResourceKeys(tokenizer, "graphic", {{"name", &graphic.name}, {"file", &graphic.file}});
    store(std::move(graphic), script.graphics, names.graphics);
}

void readModel(ScriptTokenizer& tokenizer, ProductionScript& script, DeclaredNames& names)
{
    ModelDeclaration model;
    model.line = tokenizer.lineNumber();
    readResourceKeys(tokenizer, "model",
                     {{"name", &model.name}, {"file", &model.file}, {"texturesPath", &model.texturesPath}});
    store(std::move(model), script.models, names.models);
}

} // namespace

// Fills a fresh script; on error, the partly read script is lost with the exception.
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
    // Each pass reads one whole section or comment; any other token ends the parse with an error.
    while (!tokenizer.atEnd()) {
        if (tokenizer.tryToken("settings")) {
            readSettings(tokenizer, script.settings);
        } else if (tokenizer.tryToken("graphic")) {
            readGraphic(tokenizer, script, names);
        } else if (tokenizer.tryToken("model")) {
            readModel(tokenizer, script, names);
        } else if (tokenizer.tryToken("effect")) {
            readEffectDeclaration(tokenizer, types, names, script);
        } else if (tokenizer.tryToken("#")) {
            tokenizer.skipComment();
        } else {
            // The error lists the four section keywords as what may stand here.
            tokenizer.fail("No valid token found",
                           describeUnexpected(tokenizer, {"the script", "section", {"settings", "graphic", "model", "effect"}, {}}));
        }
    }
}
