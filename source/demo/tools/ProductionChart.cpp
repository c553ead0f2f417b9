/*
 * Turns script.txt into a timeline picture without loading any texture, model or tune. The text is
 * read, parsed with the registered effect types, reduced to chart content, drawn and saved as a
 * PNG. contentOf keeps one bar per effect name, taking the last declaration of each, and counts
 * textures and models by distinct name. Each failure prints its reason to stderr and returns
 * ExitFailed; a written chart returns ExitPlayed.
 */
#include "demo/tools/ProductionChart.h"
#include "demo/player/ExitCodes.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>

#include "demo/tools/TimelineChart.h"
#include "effects/EffectDescriptors.h"
#include "media/DataSource.h"
#include "media/ImageFiles.h"
#include "script/EffectTypes.h"
#include "script/ScriptError.h"
#include "script/ScriptParser.h"

namespace {

constexpr int chartWidth = 1600;

// Repeated names count once: graphics declared as "logo", "logo" and "bg" give 2.
template <typename Declarations>
std::size_t distinctNames(const Declarations& declarations)
{
    std::set<std::string> names;
    for (const auto& declaration : declarations) {
        names.insert(declaration.name);
    }
    return names.size();
}

// The effects the timeline would hold: one per name, the last declaration under it.
ChartContent contentOf(const ProductionScript& script)
{
    ChartContent content;
    content.length = script.settings.length;
    content.tempo = script.settings.tempo;
    content.textures = distinctNames(script.graphics);
    content.models = distinctNames(script.models);
    std::set<std::string> named;
    // Walking from the end makes the first insert of a name its last declaration; insert's second
    // is false for every earlier one, so those are skipped.
    for (auto effect = script.effects.rbegin(); effect != script.effects.rend(); ++effect) {
        if (named.insert(effect->name).second) {
            content.bars.push_back(
                {effect->name, std::string(effect->type->keyword), effect->begin, effect->end, effect->layer});
        }
    }
    // The reverse walk leaves the bars in reverse script order; sorting by name gives the order
    // ChartContent documents.
    std::sort(content.bars.begin(), content.bars.end(),
              [](const ChartBar& a, const ChartBar& b) { return a.name < b.name; });
    return content;
}

} // namespace

int chartProduction(const RunOptions& options)
{
    std::string reason;
    const std::optional<DataFile> text = readDataFile("script.txt", false, &reason);
    if (!text) {
        std::fprintf(stderr, "demoplayer: cannot read \"script.txt\": %s\n", reason.c_str());
        return ExitFailed;
    }
    ChartContent content;
    try {
        // The file's bytes become a string of exactly text->size characters, so the data needs no
        // terminator.
        content = contentOf(ScriptParser(effectTypes()).parse(std::string(reinterpret_cast<const char*>(text->data()), text->size)));
    } catch (const ScriptError& error) {
        // The words a start would show, without the box.
        std::fprintf(stderr, "Script error: %s\n", error.what());
        return ExitFailed;
    }
    if (!writePng(options.chartFile, drawTimelineChart(content, chartWidth), &reason)) {
        std::fprintf(stderr, "demoplayer: %s\n", reason.c_str());
        return ExitFailed;
    }
    std::fprintf(stderr, "Chart of %zu effects written to %s\n", content.bars.size(), options.chartFile.c_str());
    return ExitPlayed;
}
