#pragma once

#include "effects/Stage.h"

// Corners of an axis-aligned quad: left/bottom and right/top.
struct Rect {
    float left;
    float bottom;
    float right;
    float top;
};

// Orthographic projection of w x h pixels (origin bottom left) and an identity modelview,
// both pushed so that the caller's matrices come back on close.
void openScreenSpace(int width, int height);
void closeScreenSpace();

// The same bracket for a block scope.
class ScreenSpace {
public:
    ScreenSpace(int width, int height) { openScreenSpace(width, height); }
    ~ScreenSpace() { closeScreenSpace(); }
    ScreenSpace(const ScreenSpace&) = delete;
    ScreenSpace& operator=(const ScreenSpace&) = delete;
};

// The four vertices of a textured quad, corner by corner (left-bottom, left-top, right-top,
// right-bottom), for callers that batch several quads in one quads primitive.
void emitTexturedQuad(const Rect& position, const Rect& texCoords);
// One quads primitive with the given corners at z = 0.
void drawTexturedQuad(const Rect& position, const Rect& texCoords);
// The whole w x h area with the whole texture on it.
void drawFullQuad(float width, float height);
// An untextured quad at z = 0.
void drawPlainQuad(const Rect& position);
