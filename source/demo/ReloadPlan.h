#pragma once

#include <set>
#include <string>
#include <vector>

// A texture or model as a production names it.
struct ResourceName {
    std::string name;
    std::string file;
};

// What a reload does with the named resources: carry over those whose declaration and file
// did not change, load the rest, free what the new script no longer names.
struct ReloadPlan {
    std::vector<std::string> kept;
    std::vector<std::string> loaded;
    std::vector<std::string> freed;
};

// `changedFiles` are the files written since the resources were loaded, spelled as the script
// spells them.
ReloadPlan planReload(const std::vector<ResourceName>& loaded, const std::vector<ResourceName>& wanted,
                      const std::set<std::string>& changedFiles);
