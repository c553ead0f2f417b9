#pragma once

#include <cstdint>

class GLWindow;
class Texture;

// The picture and progress bar shown while a production loads.
class LoadingScreen {
public:
    LoadingScreen(GLWindow& window, Texture* image);

    // Draws the picture and a bar filled to progress (0 to 1, held there), then presents the frame.
    void draw(float progress);

    GLWindow& window;
    Texture* image;
    std::int32_t barLeft;
    std::int32_t barRight;
    std::int32_t barBottom;
    std::int32_t barTop;
};
