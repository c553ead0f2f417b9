/*
 * Makes the textures and models a script declares, not yet loaded, and lets textures of one file
 * share a picture. It then files them, with the effects, into the Production's name libraries in
 * script order, keeping one pointer per declaration. objects.effects must hold one effect per
 * declaration before assembleProduction is called.
 */
#include "demo/player/Production.h"

#include <map>
#include <utility>

namespace {

template <typename Declaration, typename Object>
std::vector<Object*> file(const std::vector<Declaration>& declarations, std::vector<std::unique_ptr<Object>>& objects,
                          NameLibrary<Object>& library)
{
    std::vector<Object*> filed;
    // Declaration and object are paired by position, so each vector must match its declarations in
    // count and order; the library's returned pointer is kept because the object has been moved
    // into it.
    for (std::size_t i = 0; i < objects.size(); ++i) {
        filed.push_back(library.insert(declarations[i].name, std::move(objects[i])));
    }
    return filed;
}

} // namespace

void PictureSharing::share(Texture& texture)
{
    // emplace keeps only the first texture of each file; every later one finds it and takes its
    // picture.
    const auto [first, isFirst] = firstOfFile.emplace(texture.file, &texture);
    if (!isFirst) {
        texture.sharePictureOf(*first->second);
    }
}

DeclaredObjects declareResources(const ProductionScript& script)
{
    DeclaredObjects objects;
    PictureSharing sharing;
    for (const GraphicDeclaration& graphic : script.graphics) {
        objects.textures.push_back(std::make_unique<Texture>(graphic.name, graphic.file));
        sharing.share(*objects.textures.back());
    }
    for (const ModelDeclaration& model : script.models) {
        objects.models.push_back(std::make_unique<Model>(model.name, model.file, model.texturesPath));
    }
    return objects;
}

Production assembleProduction(ProductionScript script, DeclaredObjects objects, WindowSize builtFor)
{
    Production production;
    production.musicFile = script.settings.music;
    production.length = script.settings.length;
    production.start = script.settings.start;
    production.declaredTextures = file(script.graphics, objects.textures, production.textures);
    production.declaredModels = file(script.models, objects.models, production.models);
    production.declaredEffects = file(script.effects, objects.effects, production.effects);
    production.builtFor = builtFor;
    // Moved last, because the three file calls above read its declarations.
    production.script = std::move(script);
    return production;
}
