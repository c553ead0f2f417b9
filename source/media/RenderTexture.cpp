/*
 * Hands out blank RGBA textures of one size each. When a RenderTextureStock is given, a texture
 * comes from that size's shelf of spares if one is there, else from the driver. Each RenderTexture
 * with a stock registers its texture as in use when built and gives it back as a spare when
 * destroyed. prepareForReloads and trim then raise or lower each size's spares to its in-use
 * count.
 */
#include "media/RenderTexture.h"

#include <algorithm>

namespace {

// A new all-black texture from the driver. Four bytes a pixel: the same black texture as wider
// components, a quarter of the memory.
std::unique_ptr<render::TextureObject> newBlackTexture(std::int32_t width, std::int32_t height)
{
    auto texture = std::make_unique<render::TextureObject>();
    // Negative sides are clamped to 0, so a size of (-1, 8) asks for a 0 x 8 texture.
    texture->upload(std::max(width, 0), std::max(height, 0), 4, nullptr);
    return texture;
}

} // namespace

RenderTexture::RenderTexture(std::int32_t width, std::int32_t height, RenderTextureStock* stock)
    : width(width), height(height), stock(stock)
{
    texture = stock != nullptr ? stock->take({width, height}) : nullptr;
    if (texture) {
        // A spare holds the last picture its former effect captured; this one starts black, as a
        // texture of its own would.
        texture->upload(std::max(width, 0), std::max(height, 0), 4, nullptr);
    } else {
        texture = newBlackTexture(width, height);
    }
    glName = texture->name();
    if (stock != nullptr) {
        stock->noteInUse({width, height}, texture.get());
    }
}

RenderTexture::~RenderTexture()
{
    if (stock != nullptr) {
        stock->giveBack({width, height}, std::move(texture));
    }
}

void RenderTexture::bind() const
{
    render::current().bindTexture(*texture);
}

RenderTextureStock::~RenderTextureStock() = default;

RenderTextureStock::Owned RenderTextureStock::take(Size size)
{
    // operator[] makes an empty shelf for a size seen the first time, so an unknown size yields
    // null.
    std::vector<Owned>& spares = shelves[size].spares;
    if (spares.empty()) {
        return nullptr;
    }
    Owned spare = std::move(spares.back());
    spares.pop_back();
    return spare;
}

void RenderTextureStock::noteInUse(Size size, render::TextureObject* texture)
{
    shelves[size].inUse.push_back(texture);
}

void RenderTextureStock::giveBack(Size size, Owned texture)
{
    Shelf& shelf = shelves[size];
    // Only the pointer leaves inUse, while ownership passes to the spares: a shelf with 2 in use
    // and 0 spares ends with 1 and 1.
    std::erase(shelf.inUse, texture.get());
    shelf.spares.push_back(std::move(texture));
}

void RenderTextureStock::prepareForReloads()
{
    for (auto& [size, shelf] : shelves) {
        const auto [width, height] = size;
        for (render::TextureObject* texture : shelf.inUse) {
            texture->upload(std::max(width, 0), std::max(height, 0), 4, nullptr);
        }
        // Tops spares up to the in-use count: 3 in use and 1 spare adds 2 new black textures.
        while (shelf.spares.size() < shelf.inUse.size()) {
            shelf.spares.push_back(newBlackTexture(width, height));
        }
    }
}

void RenderTextureStock::trim()
{
    for (auto& [size, shelf] : shelves) {
        // With 5 spares and 2 in use, 3 are popped and their owning pointers delete them.
        while (shelf.spares.size() > shelf.inUse.size()) {
            shelf.spares.pop_back();
        }
    }
}
