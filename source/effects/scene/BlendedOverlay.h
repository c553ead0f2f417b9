#pragma once

namespace render {
class Renderer;
}

// Drawing over the frame by alpha, textured with whatever texture is bound, covering what lies
// behind whatever its depth.
void beginBlendedOverlay(render::Renderer& renderer);
// Texturing and blending off and the depth test on again, as every effect leaves them.
void endBlendedOverlay(render::Renderer& renderer);
