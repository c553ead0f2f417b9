#pragma once

#include <memory>
#include <string_view>

#include "script/Color.h"

namespace render {
class TextureObject;
}

// Draws lines of the built-in bitmap font in screen space (origin bottom left, one unit a pixel),
// from one texture that holds every glyph. Needs a current renderer; the texture is made at
// the first draw and freed with the object, which must go while its context still exists.
class ScreenText {
public:
    ScreenText() = default;
    ~ScreenText();
    ScreenText(const ScreenText&) = delete;
    ScreenText& operator=(const ScreenText&) = delete;

    // One line whose top left corner is (left, top), `scale` pixels per font pixel, cut (never
    // wrapped) where it would pass `right`. Returns the x where the drawn text ends.
    float drawLine(std::string_view text, float left, float top, int scale, const Color& color, float right);
    // A filled rectangle, for a backing that keeps text readable over any picture.
    static void drawPanel(float left, float bottom, float right, float top, const Color& color);

private:
    void makeAtlas();

    std::unique_ptr<render::TextureObject> atlas;
};
