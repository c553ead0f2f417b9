#pragma once

struct RgbImage;

// The size a production's script gives its pixels in: the window of a plain run.
constexpr int ScriptPixelsWide = 1024;
constexpr int ScriptPixelsHigh = 768;

// A rectangle of whole pixels, its left and top edges counted from the frame's top-left corner.
struct PixelRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// Where the demo's picture sits in a frame of any size, and the size it is drawn at before it is
// reduced to its place.
struct FrameLayout {
    int frameWidth = ScriptPixelsWide;
    int frameHeight = ScriptPixelsHigh;
    PixelRect picture{0, 0, ScriptPixelsWide, ScriptPixelsHigh};
    int supersample = 1;

    int renderWidth() const { return picture.width * supersample; }
    int renderHeight() const { return picture.height * supersample; }
    // Whether the frame is the script's size, drawn as it is, as in a plain run.
    bool isPlain() const
    {
        return supersample == 1 && frameWidth == ScriptPixelsWide && frameHeight == ScriptPixelsHigh &&
               picture.left == 0 && picture.top == 0 && picture.width == frameWidth && picture.height == frameHeight;
    }
};

// The largest picture of the script's 4:3 shape that fits width x height, centred; with stretch,
// the whole frame. The bars around it stay black.
FrameLayout layoutFrame(int width, int height, bool stretch, int supersample);

// The frame of a layout from its picture as drawn (render size, top row first): reduced by the
// supersample factor, each pixel the rounded mean of its block, put in its place, bars black.
void composeFrame(const RgbImage& drawn, const FrameLayout& layout, RgbImage& frame);
