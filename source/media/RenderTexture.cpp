#include "media/RenderTexture.h"

#include <GL/gl.h>

#include <algorithm>
#include <vector>

namespace {

// Zeros go up in bands from one small buffer kept for good. A whole texture's worth of fresh
// memory costs page faults that a reload, which makes textures between frames, would feel.
constexpr std::size_t ZeroBandBytes = 256 * 1024;

void clearToBlack(std::int32_t width, std::int32_t height)
{
    if (width <= 0 || height <= 0) {
        return;
    }
    static const std::vector<unsigned char> zeros(ZeroBandBytes);
    // Room for the widest row padding any unpack alignment asks for.
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4 + 8;
    const auto bandRows = static_cast<std::int32_t>(std::max<std::size_t>(1, ZeroBandBytes / rowBytes));
    for (std::int32_t top = 0; top < height; top += bandRows) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, top, width, std::min(bandRows, height - top), GL_RGBA,
                        GL_UNSIGNED_BYTE, zeros.data());
    }
}

void rewriteBlack(std::uint32_t glName, std::int32_t width, std::int32_t height)
{
    glBindTexture(GL_TEXTURE_2D, glName);
    clearToBlack(width, height);
}

// A new all-black texture from the driver, left bound.
std::uint32_t newBlackTexture(std::int32_t width, std::int32_t height)
{
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    // Four bytes a pixel: the same black texture as wider components, a quarter of the memory.
    glTexImage2D(GL_TEXTURE_2D, 0, 4, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    clearToBlack(width, height);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    return name;
}

void deleteTexture(std::uint32_t glName)
{
    const GLuint name = glName;
    glDeleteTextures(1, &name);
}

} // namespace

RenderTexture::RenderTexture(std::int32_t width, std::int32_t height, RenderTextureStock* stock)
    : width(width), height(height), stock(stock)
{
    glName = stock != nullptr ? stock->take({width, height}) : 0;
    if (glName != 0) {
        // A spare holds the last picture its former effect captured; this one starts black, as a
        // texture of its own would.
        rewriteBlack(glName, width, height);
    } else {
        glName = newBlackTexture(width, height);
    }
    if (stock != nullptr) {
        stock->noteInUse({width, height}, glName);
    }
}

RenderTexture::~RenderTexture()
{
    if (stock != nullptr) {
        stock->giveBack({width, height}, glName);
    } else {
        deleteTexture(glName);
    }
}

void RenderTexture::bind() const
{
    glBindTexture(GL_TEXTURE_2D, glName);
}

RenderTextureStock::~RenderTextureStock()
{
    for (const auto& [size, shelf] : shelves) {
        for (const std::uint32_t name : shelf.spares) {
            deleteTexture(name);
        }
    }
}

std::uint32_t RenderTextureStock::take(Size size)
{
    std::vector<std::uint32_t>& spares = shelves[size].spares;
    if (spares.empty()) {
        return 0;
    }
    const std::uint32_t name = spares.back();
    spares.pop_back();
    return name;
}

void RenderTextureStock::noteInUse(Size size, std::uint32_t glName)
{
    shelves[size].inUse.push_back(glName);
}

void RenderTextureStock::giveBack(Size size, std::uint32_t glName)
{
    Shelf& shelf = shelves[size];
    std::erase(shelf.inUse, glName);
    shelf.spares.push_back(glName);
}

void RenderTextureStock::prepareForReloads()
{
    for (auto& [size, shelf] : shelves) {
        const auto [width, height] = size;
        for (const std::uint32_t name : shelf.inUse) {
            rewriteBlack(name, width, height);
        }
        while (shelf.spares.size() < shelf.inUse.size()) {
            shelf.spares.push_back(newBlackTexture(width, height));
        }
    }
}

void RenderTextureStock::trim()
{
    for (auto& [size, shelf] : shelves) {
        while (shelf.spares.size() > shelf.inUse.size()) {
            deleteTexture(shelf.spares.back());
            shelf.spares.pop_back();
        }
    }
}

std::size_t RenderTextureStock::countOf(std::vector<std::uint32_t> Shelf::*names) const
{
    std::size_t count = 0;
    for (const auto& [size, shelf] : shelves) {
        count += (shelf.*names).size();
    }
    return count;
}
