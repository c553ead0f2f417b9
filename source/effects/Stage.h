#pragma once

#include <string>

class Model;
class RenderTextureStock;
class Texture;
class TrackLibrary;

// The window's size as it is now; effects that draw over the whole window read it every frame.
struct WindowSize {
    int width;
    int height;
};

// How many of the frame's pixels one of the script's pixels spans, across and up: 1 in a plain
// run, more where a capture draws the same picture larger.
struct ScriptScale {
    double x = 1.0;
    double y = 1.0;

    bool isPlain() const { return x == 1.0 && y == 1.0; }
};

// A span of the script's pixels, from `start` for `length`, in the frame's pixels: its two ends
// are scaled, so that spans side by side stay side by side.
struct PixelSpan {
    int start;
    int length;
};
PixelSpan scaleSpan(int start, int length, double scale);
// A capture texture's side: the script's, unless it exceeds the frame drawn larger or smaller.
int captureSide(int given, int frameSide, const ScriptScale& scale);

// What an effect sees of the production that plays it: the window and the loaded resources,
// looked up by the names the script gives them.
class Stage {
public:
    virtual ~Stage() = default;

    virtual WindowSize windowSize() const = 0;
    // nullptr for a name the production does not know.
    virtual Texture* findTexture(const std::string& name) const = 0;
    virtual Model* findModel(const std::string& name) const = 0;
    // Where screen captures take their textures from and give them back to; null: the driver.
    virtual RenderTextureStock* renderTextureStock() const { return nullptr; }
    virtual ScriptScale scriptScale() const { return {}; }
    // The sync tracks the production's parameters read; null: they read 0.
    virtual TrackLibrary* syncTracks() const { return nullptr; }
};
