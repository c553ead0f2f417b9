/*
 * Keeps one load's account against its limits. resourceLimits sets the texture memory allowance.
 * checkScript checks the declaration counts, the busiest moment and the screen-capture textures
 * before any object is made. takePicture then adds each picture as it comes. textureBytes
 * accumulates across both, so the capture textures counted by checkScript stay in the account that
 * later pictures are measured against. Each check returns readable problem text, empty while
 * within the limits.
 */
#include "demo/load/ResourceBudget.h"

#include <unistd.h>

#include <algorithm>
#include <utility>

#include "script/EffectTypes.h"

namespace {

constexpr std::uint64_t Megabyte = 1024 * 1024;
constexpr std::uint64_t DriverCopies = 2;
constexpr std::uint64_t BytesPerTexel = 4;

std::uint64_t physicalMemory()
{
    // Either query failing or giving no positive value yields 0.
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    return pages > 0 && pageSize > 0 ? static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize) : 0;
}

std::string megabytes(std::uint64_t bytes)
{
    // Rounds to the nearest megabyte: 1572864 bytes (1.5 MB) prints "2 MB".
    return std::to_string((bytes + Megabyte / 2) / Megabyte) + " MB";
}

std::string countProblem(std::size_t count, const std::string& what, std::size_t limit, const std::string& whose)
{
    // Callers pass only a count above the limit, so the subtraction does not wrap. For example, 70
    // against 64 reads "70 ..., 6 more than the 64 ...".
    return std::to_string(count) + " " + what + ", " + std::to_string(count - limit) + " more than the " +
           std::to_string(limit) + " " + whose;
}

bool capturesTheScreen(const EffectDeclaration& effect)
{
    // An effect type counts as capturing when any of its keys is named textureSizeX.
    return std::any_of(effect.type->keys.begin(), effect.type->keys.end(),
                       [](const KeySpec& key) { return key.key == "textureSizeX"; });
}

// The most effects in force whose spans (begin to end, both included) hold one moment.
std::pair<std::size_t, std::int64_t> mostEffectsAtOnce(const std::vector<EffectDeclaration>& effects)
{
    std::vector<std::pair<std::int64_t, int>> changes;
    const std::vector<bool> last = inForce(effects);
    for (std::size_t i = 0; i < effects.size(); ++i) {
        // Only declarations that inForce marks and whose span is not reversed count.
        if (last[i] && effects[i].begin <= effects[i].end) {
            changes.emplace_back(effects[i].begin, 1);
            // The end is included, so its decrement lands one past it, widened to 64 bits before
            // the addition.
            changes.emplace_back(std::int64_t{effects[i].end} + 1, -1);
        }
    }
    // At one time, the spans that end go before those that begin.
    std::sort(changes.begin(), changes.end());
    std::size_t running = 0;
    std::pair<std::size_t, std::int64_t> most{0, 0};
    for (const auto& [time, change] : changes) {
        // Example: spans 0–10 and 10–20 sort to (0,+1), (10,+1), (11,-1), (21,-1), so the count
        // reaches 2 at 10 ms, where both spans hold.
        running = change > 0 ? running + 1 : running - 1;
        // Strictly greater keeps the earliest moment of the peak.
        if (running > most.first) {
            most = {running, time};
        }
    }
    return most;
}

} // namespace

ResourceLimits resourceLimits(const RunOptions& options)
{
    ResourceLimits limits;
    // --texture-memory 512 allows 536870912 bytes.
    limits.textureMemory = options.textureMemoryMegabytes ? *options.textureMemoryMegabytes * Megabyte
                                                          : physicalMemory() / 2;
    return limits;
}

std::uint64_t textureCost(std::int64_t width, std::int64_t height)
{
    // Negative sizes count as 0. Example: 1024 × 1024 gives 1048576 × 4 × 2 bytes, 8 MB.
    return static_cast<std::uint64_t>(std::max<std::int64_t>(width, 0)) *
           static_cast<std::uint64_t>(std::max<std::int64_t>(height, 0)) * BytesPerTexel * DriverCopies;
}

std::vector<std::string> ResourceBudget::checkScript(const ProductionScript& script)
{
    std::vector<std::string> problems;
    const struct {
        std::size_t count;
        std::size_t limit;
        const char* what;
    } counts[] = {{script.graphics.size(), limits.graphics, "graphic declarations"},
                  {script.models.size(), limits.models, "model declarations"},
                  {script.effects.size(), limits.effects, "effect declarations"}};
    for (const auto& [count, limit, what] : counts) {
        if (count > limit) {
            problems.push_back(countProblem(count, what, limit, "a production may have"));
        }
    }
    const auto [atOnce, when] = mostEffectsAtOnce(script.effects);
    if (atOnce > limits.effectsAtOnce) {
        problems.push_back(countProblem(atOnce, "effects at once at " + std::to_string(when) + " ms",
                                        limits.effectsAtOnce, "a frame may draw"));
    }
    // Every declaration makes its effect, in force or not.
    std::size_t captures = 0;
    for (const EffectDeclaration& effect : script.effects) {
        if (capturesTheScreen(effect)) {
            // Capture sizes come from the script's values, so their cost enters the account before
            // any texture exists and stays there while takePicture adds pictures.
            textureBytes += textureCost(effect.values.integer("textureSizeX"), effect.values.integer("textureSizeY"));
            ++captures;
        }
    }
    // Checked once after all captures are summed, naming how many effects contribute.
    const std::string memory = memoryProblem("the render textures of " + std::to_string(captures) + " effects");
    if (!memory.empty()) {
        problems.push_back(memory);
    }
    return problems;
}

std::string ResourceBudget::takePicture(const std::string& file, std::int64_t width, std::int64_t height)
{
    // The bytes are added even when they pass the limit. The message counts everything taken so
    // far, so each later picture is reported too.
    textureBytes += textureCost(width, height);
    return memoryProblem("the textures up to '" + file + "' (" + std::to_string(width) + " x " +
                         std::to_string(height) + ")");
}

std::string ResourceBudget::memoryProblem(const std::string& what) const
{
    // An account equal to the limit still passes.
    if (textureBytes <= limits.textureMemory) {
        return "";
    }
    return what + " need " + megabytes(textureBytes) + " of memory, " +
           megabytes(textureBytes - limits.textureMemory) + " more than the limit of " +
           megabytes(limits.textureMemory) + " (--texture-memory MB raises it)";
}
