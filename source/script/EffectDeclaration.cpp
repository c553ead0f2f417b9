/*
 * Reads one effect block: the type keyword in parentheses, then the header keys (name, begin, end,
 * layer), then the type's own keys through DeclaredValues and the shared key loop. Header keys are
 * recognised only before the first token that is not one of them; after that, readKeyLoop lists
 * them only so that describeUnexpected can name them in an error. After the closing brace, a full
 * stop drops the block. Otherwise texture and model names are resolved against the resources
 * declared so far, repeat warnings are added, and the declaration is appended to script.effects.
 */
#include "script/EffectDeclaration.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <vector>
#include <utility>

#include "script/DeclaredValues.h"
#include "script/EffectTypes.h"
#include "script/KeyLoop.h"
#include "script/ProductionScript.h"
#include "script/ScriptTokenizer.h"
#include "script/UnexpectedToken.h"

namespace {

std::string readTypeKeyword(ScriptTokenizer& tokenizer)
{
    tokenizer.expectToken("(");
    std::string keyword = tokenizer.readString();
    tokenizer.expectToken(")");
    tokenizer.expectToken("{");
    return keyword;
}

constexpr std::string_view headerKeys[] = {"name", "begin", "end", "layer"};

// The base values every declaration gives before its type's keys.
struct EffectHeader {
    std::string name;
    std::int32_t begin = 0;
    std::int32_t end = 0;
    std::int32_t layer = 0;
    std::vector<DeclaredValues::RepeatedKey> repeated;
};

// Notes the line of the header key just matched, and whether it was given before.
void noteHeaderKey(ScriptTokenizer& tokenizer, std::map<std::string_view, int>& lines, EffectHeader& header)
{
    const int line = tokenizer.lineNumber();
    // Must run right after a header key matched, because the result of find is dereferenced. The
    // key is taken from headerKeys so that the view stored in the map refers to the static array.
    const std::string_view key = *std::find(std::begin(headerKeys), std::end(headerKeys), tokenizer.lastWord());
    const auto [given, first] = lines.emplace(key, line);
    if (!first) {
        header.repeated.push_back({key, line, given->second});
        given->second = line;
    }
}

// Ends at the first token that is no header key; that token is left for the type's keys.
EffectHeader readHeader(ScriptTokenizer& tokenizer)
{
    EffectHeader header;
    std::map<std::string_view, int> lines;
    for (;;) {
        if (tokenizer.tryToken("#")) {
            tokenizer.skipComment();
            continue;
        }
        if (tokenizer.tryToken("name")) {
            noteHeaderKey(tokenizer, lines, header);
            header.name = tokenizer.readStringValue();
        } else if (tokenizer.tryToken("begin")) {
            noteHeaderKey(tokenizer, lines, header);
            header.begin = tokenizer.readTimeValue();
        } else if (tokenizer.tryToken("end")) {
            noteHeaderKey(tokenizer, lines, header);
            header.end = tokenizer.readTimeValue();
        } else if (tokenizer.tryToken("layer")) {
            noteHeaderKey(tokenizer, lines, header);
            header.layer = tokenizer.readIntValue();
        } else {
            return header;
        }
    }
}

// A full stop after the closing brace discards the declaration; the end of the file is no marker.
bool switchedOff(ScriptTokenizer& tokenizer)
{
    // atEnd is tested first, so a declaration whose brace ends the file is kept.
    return !tokenizer.atEnd() && tokenizer.tryToken(".");
}

std::vector<std::string_view> typeKeywords(const EffectTypeTable& types)
{
    std::vector<std::string_view> keywords;
    for (const EffectType& type : types) {
        keywords.push_back(type.keyword);
    }
    return keywords;
}

// Why a declaration of an unknown type cannot hold what stands at the cursor.
std::string unknownTypeProblem(const ScriptTokenizer& tokenizer, const std::string& keyword,
                               const EffectTypeTable& types)
{
    // A malformed number at the cursor is reported as such, rather than as a word the declaration
    // may not hold.
    const std::string numberProblem = tokenizer.numberProblemHere();
    if (!numberProblem.empty()) {
        return numberProblem;
    }
    return "\"" + keyword + "\" is not an effect type" + didYouMean(keyword, typeKeywords(types)) +
           ", so only name, begin, end and layer may stand in its declaration, not " +
           shownToken(tokenizer.tokenHere());
}

std::string unknownTypeWarning(const std::string& keyword, const EffectTypeTable& types)
{
    return "effect type \"" + keyword + "\" is unknown" + didYouMean(keyword, typeKeywords(types)) +
           ": the declaration creates nothing";
}

void warnOfRepeats(const std::vector<DeclaredValues::RepeatedKey>& repeated, ProductionScript& script)
{
    for (const DeclaredValues::RepeatedKey& key : repeated) {
        script.readingWarnings.push_back({key.line, std::string(key.key) + " is given again (first on line " +
                                                        std::to_string(key.firstLine) + "): the last value counts"});
    }
}

BlockKeys typeKeys(const EffectType& type)
{
    // The type's keys are added in the type's order, the order in which readKey tries them; the
    // header keys go in the last list.
    BlockKeys keys{std::string(type.keyword), "key", {}, {std::begin(headerKeys), std::end(headerKeys)}};
    for (const KeySpec& spec : type.keys) {
        keys.keys.push_back(spec.key);
    }
    return keys;
}

} // namespace

void readEffectDeclaration(ScriptTokenizer& tokenizer, const EffectTypeTable& types, const DeclaredNames& names,
                           ProductionScript& script)
{
    // Taken before the type keyword is read; it becomes the declaration's line and the line of the
    // unknown-type warning.
    const int line = tokenizer.lineNumber();
    const ScriptTokenizer::Block block(tokenizer, "effect declaration");
    const std::string keyword = readTypeKeyword(tokenizer);
    EffectHeader header = readHeader(tokenizer);
    const EffectType* type = types.find(keyword);
    // An unknown keyword stops the reading here: anything but an immediate closing brace is an
    // error, and an empty body only yields a warning.
    if (type == nullptr) {
        // An unknown type with an empty body is accepted and creates nothing.
        if (!tokenizer.tryToken("}")) {
            tokenizer.fail("Error while parsing resources", unknownTypeProblem(tokenizer, keyword, types));
        }
        script.readingWarnings.push_back({line, unknownTypeWarning(keyword, types)});
        return;
    }
    DeclaredValues values(type->keys, type->takesUniforms);
    readKeyLoop(tokenizer, [&] { return values.readKey(tokenizer); }, "Error while parsing " + keyword,
                typeKeys(*type));
    // The position just behind the brace that readKeyLoop consumed, minus one, is that brace.
    // Errors from resolve and the stored closingBraceLine both use it.
    const std::size_t closingBrace = tokenizer.position() - 1;
    // A switched-off declaration is never resolved, so unknown names or out-of-range integers in
    // it raise no error, and its repeated keys raise no warnings.
    if (switchedOff(tokenizer)) {
        return;
    }
    // names holds only the resources stored so far, so a graphic or model declared below this
    // effect cannot satisfy it.
    values.resolve(names, tokenizer, closingBrace);
    // Header repeats are warned of before those of the type's keys.
    warnOfRepeats(header.repeated, script);
    warnOfRepeats(values.repeatedKeys(), script);
    script.effects.push_back({type, std::move(header.name), header.begin, header.end, header.layer,
                              std::move(values), tokenizer.lineNumberAt(closingBrace), line});
}
