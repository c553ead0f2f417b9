/*
 * Decides what a reload can carry over. planReload sorts each wanted resource into kept or loaded.
 * Each previously loaded resource whose name was not kept goes into freed. sameEffect tells
 * whether a declaration and the objects it resolves to are unchanged, comparing the objects by
 * address.
 */
#include "demo/load/ReloadPlan.h"

#include <algorithm>

ReloadPlan planReload(const std::vector<ResourceName>& loaded, const std::vector<ResourceName>& wanted,
                      const std::set<std::string>& changedFiles)
{
    // A resource matches only when both its name and its file are equal, so a declaration pointed
    // at another file is loaded anew.
    const auto sameAs = [](const ResourceName& resource) {
        return [&resource](const ResourceName& other) {
            return other.name == resource.name && other.file == resource.file;
        };
    };
    ReloadPlan plan;
    for (const ResourceName& resource : wanted) {
        // Example: loaded {a: x.png}, wanted {a: x.png, b: y.png} and changedFiles {x.png} put a
        // and b in loaded, and a also goes to freed below since it was not kept.
        const bool unchanged = std::any_of(loaded.begin(), loaded.end(), sameAs(resource)) &&
                               changedFiles.count(resource.file) == 0;
        (unchanged ? plan.kept : plan.loaded).push_back(resource.name);
    }
    for (const ResourceName& resource : loaded) {
        // Freeing goes by name, so an old entry is freed even when a wanted one of the same name
        // is loaded anew.
        const bool carried = std::find(plan.kept.begin(), plan.kept.end(), resource.name) != plan.kept.end();
        if (!carried) {
            plan.freed.push_back(resource.name);
        }
    }
    return plan;
}

namespace {

template <typename Resource>
bool sameObjects(const std::vector<std::size_t>& before, std::span<Resource* const> beforeObjects,
                 const std::vector<std::size_t>& now, std::span<Resource* const> nowObjects)
{
    if (before.size() != now.size()) {
        return false;
    }
    for (std::size_t i = 0; i < before.size(); ++i) {
        // An index past its span counts as a difference rather than being read.
        if (before[i] >= beforeObjects.size() || now[i] >= nowObjects.size() ||
            beforeObjects[before[i]] != nowObjects[now[i]]) {
            return false;
        }
    }
    return true;
}

} // namespace

bool sameEffect(const ResolvedEffect& before, const ResolvedEffect& now)
{
    const EffectDeclaration& a = before.declaration;
    const EffectDeclaration& b = now.declaration;
    // Equal values are not enough: each texture and model reference must also resolve to the same
    // object, so a picture reloaded under the same name makes the effect differ.
    return a.type == b.type && a.name == b.name && a.begin == b.begin && a.end == b.end && a.layer == b.layer &&
           a.values.sameAs(b.values) &&
           sameObjects(a.values.references(ValueKind::TextureName), before.textures,
                       b.values.references(ValueKind::TextureName), now.textures) &&
           sameObjects(a.values.references(ValueKind::ModelName), before.models,
                       b.values.references(ValueKind::ModelName), now.models);
}
