#include "effects/FrameCapture.h"

#include "render/Renderer.h"

FrameCapture::FrameCapture(std::int32_t width, std::int32_t height, RenderTextureStock* stock)
    : texture(std::make_unique<RenderTexture>(width, height, stock))
{
}

void FrameCapture::capture()
{
    // Drawing still batched would otherwise miss the copy.
    render::current().flush();
    texture->bind();
    texture->object().copyFromFrame(0, 0, texture->width, texture->height);
}
