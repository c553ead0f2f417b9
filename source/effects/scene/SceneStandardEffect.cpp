#include "effects/scene/SceneStandardEffect.h"

#include <utility>

SceneStandardEffect::SceneStandardEffect(DemoSystem* owner, std::string name, std::int32_t begin, std::int32_t end,
                                         std::int32_t layer, Model* model, bool lighting, bool wireframe,
                                         Color wireColor)
    : Effect(owner, std::move(name), begin, end, layer), model(model), lighting(lighting), wireframe(wireframe),
      wireColor(wireColor)
{
}

void SceneStandardEffect::render(std::uint32_t) {}
