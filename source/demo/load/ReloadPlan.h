#pragma once

#include <set>
#include <span>
#include <string>
#include <vector>

#include "script/ProductionScript.h"

class Model;
class Texture;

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

// A declaration and the objects its texture and model references stand for (by declaration
// index, as DeclaredResources lists them).
struct ResolvedEffect {
    const EffectDeclaration& declaration;
    std::span<Texture* const> textures;
    std::span<Model* const> models;
};

// Same type, name, span, layer and values, and every texture and model it names is the very
// same object: an effect made from one can stand for one made from the other.
bool sameEffect(const ResolvedEffect& before, const ResolvedEffect& now);
