#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "effects/Effect.h"
#include "media/RenderTexture.h"

// Copies the capture region (the frame buffer from (0, 0), texture-sized) into its texture.
class ScreenCapture : public Effect {
public:
    ScreenCapture(EffectHeader header, std::int32_t textureSizeX, std::int32_t textureSizeY);

    void render(std::uint32_t time) override;
    // Binds the texture without capturing.
    void bind() const { texture->bind(); }

    std::unique_ptr<RenderTexture> texture;
};
