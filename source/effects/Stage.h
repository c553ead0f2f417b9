#pragma once

#include <string>

class Model;
class RenderTextureStock;
class Texture;

// The window's size as it is now; effects that draw over the whole window read it every frame.
struct WindowSize {
    int width;
    int height;
};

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
};
