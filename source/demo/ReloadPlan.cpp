/*
 * Sorts a reload's resources into kept, loaded and freed by name and file. For example, with
 * loaded {a:x, b:y}, wanted {a:x, b:z, c:w} and nothing changed, the plan keeps a, loads b and c,
 * and frees b.
 */
#include "demo/ReloadPlan.h"

#include <algorithm>

ReloadPlan planReload(const std::vector<ResourceName>& loaded, const std::vector<ResourceName>& wanted,
                      const std::set<std::string>& changedFiles)
{
    const auto sameAs = [](const ResourceName& resource) {
        return [&resource](const ResourceName& other) {
            return other.name == resource.name && other.file == resource.file;
        };
    };
    ReloadPlan plan;
    for (const ResourceName& resource : wanted) {
        // A resource is kept only when the same name with the same file was loaded and that file
        // is not among the changed ones.
        const bool unchanged = std::any_of(loaded.begin(), loaded.end(), sameAs(resource)) &&
                               changedFiles.count(resource.file) == 0;
        (unchanged ? plan.kept : plan.loaded).push_back(resource.name);
    }
    for (const ResourceName& resource : loaded) {
        // Every loaded name that is not kept is freed, including a name loaded again with a new
        // file.
        const bool carried = std::find(plan.kept.begin(), plan.kept.end(), resource.name) != plan.kept.end();
        if (!carried) {
            plan.freed.push_back(resource.name);
        }
    }
    return plan;
}
