/*
 * Builds the list of script warnings. It starts from the warnings gathered while reading, appends
 * the findings of each check over the parsed script in a fixed order, and sorts the result by
 * line. The checks only read the script and push ScriptWarning entries that pair a line with a
 * message. inForce decides which graphics and effects the overlap and unused-texture checks
 * consider. usedTextureNames and inAModelsFolder together decide whether a texture counts as used.
 */
#include "script/ScriptWarnings.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>

#include "script/EffectTypes.h"

namespace {

std::string quoted(const std::string& name)
{
    return "'" + name + "'";
}

std::string lowerCase(std::string text)
{
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

// A later declaration of a name replaces the earlier for all that follows it.
template <typename Declaration>
void warnOfNamesDeclaredAgain(const std::vector<Declaration>& declarations, const char* section,
                              std::vector<ScriptWarning>& warnings)
{
    std::map<std::string, int> firstLines;
    for (const Declaration& declaration : declarations) {
        const auto [earlier, first] = firstLines.emplace(declaration.name, declaration.line);
        if (!first) {
            warnings.push_back({declaration.line, std::string(section) + " " + quoted(declaration.name) +
                                                      " is declared again (first on line " +
                                                      std::to_string(earlier->second) + "): this one replaces it"});
            earlier->second = declaration.line;
        }
    }
}

std::string effectName(const EffectDeclaration& effect)
{
    return "effect " + quoted(effect.name) + " (" + std::string(effect.type->keyword) + ")";
}

void warnOfSpansThatNeverShow(const ProductionScript& script, std::vector<ScriptWarning>& warnings)
{
    for (const EffectDeclaration& effect : script.effects) {
        // Through the else-if an effect gets at most one of these two warnings; one that begins
        // exactly at the length gets none.
        if (effect.end < effect.begin) {
            warnings.push_back({effect.line, effectName(effect) + " ends at " + std::to_string(effect.end) +
                                                 " before it begins at " + std::to_string(effect.begin) +
                                                 ": it never shows"});
        } else if (effect.begin > script.settings.length) {
            warnings.push_back({effect.line, effectName(effect) + " begins at " + std::to_string(effect.begin) +
                                                 ", past the length " + std::to_string(script.settings.length) +
                                                 ": it never shows"});
        }
    }
}

bool captures(const EffectDeclaration& effect)
{
    const auto& keys = effect.type->keys;
    // An effect counts as capturing when its type has a textureSizeX key, whatever value it is
    // given.
    return std::any_of(keys.begin(), keys.end(), [](const KeySpec& spec) { return spec.key == "textureSizeX"; });
}

// Two capturing effects at once: the second captures the first's full-window result.
void warnOfOverlappingCaptures(const ProductionScript& script, std::vector<ScriptWarning>& warnings)
{
    const std::vector<bool> last = inForce(script.effects);
    std::vector<const EffectDeclaration*> capturing;
    for (std::size_t i = 0; i < script.effects.size(); ++i) {
        const EffectDeclaration& effect = script.effects[i];
        // Effects that end before they begin are left out; they already get a warning of their own
        // above.
        if (last[i] && captures(effect) && effect.begin <= effect.end) {
            capturing.push_back(&effect);
        }
    }
    for (std::size_t i = 0; i < capturing.size(); ++i) {
        for (std::size_t j = i + 1; j < capturing.size(); ++j) {
            const EffectDeclaration& a = *capturing[i];
            const EffectDeclaration& b = *capturing[j];
            // The overlap is the inclusive intersection of the two spans: 0–1000 and 500–2000 give
            // 500 to 1000 ms, and spans that share a single millisecond also count.
            const std::int32_t from = std::max(a.begin, b.begin);
            const std::int32_t to = std::min(a.end, b.end);
            if (from <= to) {
                // The warning goes on the line of the later effect, since capturing keeps script
                // order.
                warnings.push_back({b.line, "capturing " + effectName(b) + " overlaps capturing " + effectName(a) +
                                                " of line " + std::to_string(a.line) + " from " +
                                                std::to_string(from) + " to " + std::to_string(to) +
                                                " ms: only one capturing effect should be active at a time"});
            }
        }
    }
}

// Behind the eye for all of its time: a constant, or a curve whose every keypoint is.
bool behindTheEye(const Param& z)
{
    if (z.isConstant) {
        return z.value > 0.0f;
    }
    const auto& keypoints = z.curve.keypoints;
    // A curve with no keypoints is not behind the eye, so it is never warned about.
    return !keypoints.empty() &&
           std::all_of(keypoints.begin(), keypoints.end(), [](const Keypoint& key) { return key.value > 0.0f; });
}

void warnOfBitmapsBehindTheEye(const ProductionScript& script, std::vector<ScriptWarning>& warnings)
{
    for (const EffectDeclaration& effect : script.effects) {
        if (effect.type->warnsOfZBehindTheEye && behindTheEye(effect.values.param("z"))) {
            const int line = effect.values.keyLine("z");
            // A keyLine of 0 falls back to the effect's own line, so the warning always has a
            // line.
            warnings.push_back({line != 0 ? line : effect.line,
                                effectName(effect) + " has z above 0, behind the eye: it never shows "
                                                     "(the view looks along -z; try z = -5)"});
        }
    }
}

// Names that effects use, and the files models may find their texture maps in.
std::set<std::string> usedTextureNames(const ProductionScript& script)
{
    std::set<std::string> used;
    for (const EffectDeclaration& effect : script.effects) {
        // references gives indices into script.graphics, which are turned into names here; frame
        // lists already hold names.
        for (const std::size_t declaration : effect.values.references(ValueKind::TextureName)) {
            used.insert(script.graphics[declaration].name);
        }
        for (const KeySpec& spec : effect.type->keys) {
            if (spec.kind == ValueKind::FrameList) {
                const auto& frames = effect.values.frames(spec.key);
                used.insert(frames.begin(), frames.end());
            }
        }
    }
    return used;
}

// A model's material finds its map as texturesPath + "\" + the map's name, in lower case.
bool inAModelsFolder(const ProductionScript& script, const std::string& file)
{
    return std::any_of(script.models.begin(), script.models.end(), [&](const ModelDeclaration& model) {
        // rfind at position 0 is a prefix test on lower-cased text: texturesPath "Data\Ship"
        // claims the file "data\ship\hull.png".
        return lowerCase(file).rfind(lowerCase(model.texturesPath + "\\"), 0) == 0;
    });
}

void warnOfUnusedTextures(const ProductionScript& script, std::vector<ScriptWarning>& warnings)
{
    const std::set<std::string> used = usedTextureNames(script);
    const std::vector<bool> last = inForce(script.graphics);
    for (std::size_t i = 0; i < script.graphics.size(); ++i) {
        const GraphicDeclaration& graphic = script.graphics[i];
        // A texture is reported only when no effect names it and its file lies in no model's
        // textures folder.
        if (last[i] && used.count(graphic.name) == 0 && !inAModelsFolder(script, graphic.file)) {
            warnings.push_back({graphic.line, "texture " + quoted(graphic.name) +
                                                  " is declared but no effect or model uses it; it is loaded all the same"});
        }
    }
}

} // namespace

std::vector<ScriptWarning> scriptWarnings(const ProductionScript& script)
{
    std::vector<ScriptWarning> warnings = script.readingWarnings;
    warnOfNamesDeclaredAgain(script.graphics, "texture", warnings);
    warnOfNamesDeclaredAgain(script.models, "model", warnings);
    warnOfNamesDeclaredAgain(script.effects, "effect", warnings);
    warnOfSpansThatNeverShow(script, warnings);
    warnOfOverlappingCaptures(script, warnings);
    warnOfBitmapsBehindTheEye(script, warnings);
    warnOfUnusedTextures(script, warnings);
    // stable_sort keeps the push order within one line, so warnings gathered while reading stay
    // ahead of the checks' warnings.
    std::stable_sort(warnings.begin(), warnings.end(),
                     [](const ScriptWarning& a, const ScriptWarning& b) { return a.line < b.line; });
    return warnings;
}
