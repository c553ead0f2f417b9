#pragma once

#include <string>

#include "effects/Stage.h"
#include "media/Model.h"
#include "media/Texture.h"

// A stage outside any production, with textures, models and a window size of its own: where
// benchmarks and tests play single effects.
class StandaloneStage : public Stage {
public:
    WindowSize windowSize() const override { return size; }
    Texture* findTexture(const std::string& name) const override { return textures.find(name); }
    Model* findModel(const std::string& name) const override { return models.find(name); }
    ScriptScale scriptScale() const override { return scale; }

    WindowSize size{1024, 768};
    ScriptScale scale;
    TextureLibrary textures;
    ModelLibrary models;
};
