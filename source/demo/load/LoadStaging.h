#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "demo/load/LoadJob.h"
#include "demo/player/Production.h"
#include "effects/Stage.h"

class PlayingDemo;
class Effect;
class Model;
class MusicPlayer;
class ShaderStandardEffect;
class Texture;

// What a finished load hands over: the production, the tune when it was opened anew, and what is
// left of the production it replaces, to go once the new one plays.
struct AssembledLoad {
    Production production;
    std::unique_ptr<MusicPlayer> tune;
    DataFile tuneBytes;
    Production replaced;
    // One line of what was kept, loaded and freed.
    std::string summary;
};

// The render thread's half of a load, once the plan is made: what the plan loads and was not
// decoded yet decoded, the pictures uploaded, new and changed effects made and a new tune opened,
// a piece at a time (between frames while the old timeline plays on, or behind the loading
// screen for the first load); then the new production assembled at once.
class LoadStaging {
public:
    // What the next piece does, for the loading screen and the log.
    enum class PieceKind { Texture, Model, Effect, Shader, Tracks, Tune };
    struct Piece {
        PieceKind kind;
        // The file it reads, where it reads one.
        std::string file;
        std::function<bool()> run;
    };

    // With quietMessages every message of a piece goes to stderr and is kept, for error() or
    // notices(), as nobody may be asked anything mid-reload.
    LoadStaging(PlayingDemo& demo, LoadRequest request, PreparedLoad prepared, bool quietMessages = true);
    // What was staged and not committed goes with it, GL objects included.
    ~LoadStaging();
    LoadStaging(const LoadStaging&) = delete;
    LoadStaging& operator=(const LoadStaging&) = delete;

    // Does the next piece; false when it failed, with its message in error().
    bool step();
    bool complete() const { return next == pieces.size(); }
    const Piece& nextPiece() const { return pieces[next]; }
    // How many pieces of the kind there are.
    std::size_t count(PieceKind kind) const;
    const std::string& error() const { return failure; }
    // Messages of pieces that went on all the same, such as a tune that plays as silence.
    const std::vector<std::string>& notices() const { return shown; }
    // The staged production, made of the staged objects and those of the playing one it keeps.
    AssembledLoad assemble();
    // Swaps the staged production in and frees what the old one alone used. Returns one line
    // of what was kept, loaded and freed.
    std::string commit();

    const PreparedLoad& preparation() const { return prepared; }

private:
    void stageTextures();
    void stageModels();
    void stageEffects();
    void stageTune();
    // The playing effect that can stand for the declaration's, or null.
    Effect* reusable(std::size_t declaration) const;
    // A kept declaration still needs a new effect when its shader file was written.
    bool shaderFileChanged(const EffectDeclaration& declaration) const;
    void stageTracks();
    bool buildShaderOf(ShaderStandardEffect& shader);
    bool uploadPicture(Texture& texture);
    bool loadModel(Model& model);
    bool openTune();
    DataSource& dataSource();

    PlayingDemo& demo;
    LoadRequest request;
    PreparedLoad prepared;
    bool quietMessages;
    // What the models' materials are matched against, made by the first model piece.
    TextureLibrary declaredTextures;
    // Read lazily: a reload's job decoded everything, a first load decodes piece by piece.
    std::unique_ptr<DataSource> source;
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
    std::vector<Piece> pieces;
    std::size_t next = 0;
    std::string failure;
    std::vector<std::string> shown;
};
