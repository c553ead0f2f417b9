#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "demo/load/ReloadJob.h"
#include "effects/Stage.h"

class PlayingDemo;
class Effect;
class Model;
class MusicPlayer;
class ShaderStandardEffect;
class Texture;

// The render thread's half of a reload, once the job prepared the rest: the new pictures
// uploaded, new and changed effects made and a changed tune opened, a piece at a time between
// frames while the old timeline plays on; then the new production swapped in at once.
class ReloadStaging {
public:
    ReloadStaging(PlayingDemo& demo, PreparedReload prepared);
    // What was staged and not committed goes with it, GL objects included.
    ~ReloadStaging();
    ReloadStaging(const ReloadStaging&) = delete;
    ReloadStaging& operator=(const ReloadStaging&) = delete;

    // Does the next piece; false when it failed, with its message in error().
    bool step();
    bool complete() const { return next == pieces.size(); }
    const std::string& error() const { return failure; }
    // Swaps the staged production in and frees what the old one alone used. Returns one line
    // of what was kept, loaded and freed.
    std::string commit();

    const PreparedReload& preparation() const { return prepared; }

private:
    void stageTextures();
    void stageModels();
    void stageEffects();
    void stageTune();
    // The playing effect that can stand for the declaration's, or null.
    Effect* reusable(std::size_t declaration) const;
    // A kept declaration still needs a new effect when its shader file was written.
    bool shaderFileChanged(const EffectDeclaration& declaration) const;
    bool buildShaderOf(ShaderStandardEffect& shader);
    bool uploadPicture(Texture& texture);
    bool openTune();

    PlayingDemo& demo;
    PreparedReload prepared;
    WindowSize window;
    // One per declaration: the playing object where it is kept, the staged one otherwise.
    std::vector<Texture*> textures;
    std::vector<Model*> models;
    std::vector<Effect*> effects;
    // The staged objects, by declaration; empty where the playing one is kept.
    std::vector<std::unique_ptr<Texture>> newTextures;
    std::vector<std::unique_ptr<Model>> newModels;
    std::vector<std::unique_ptr<Effect>> newEffects;
    std::size_t keptEffects = 0;
    std::unique_ptr<MusicPlayer> tune;
    std::vector<std::function<bool()>> pieces;
    std::size_t next = 0;
    std::string failure;
};
