#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "render/Renderer.h"
#include "render/TextureObject.h"

class RenderTextureStock;

// A blank RGBA texture that screen captures copy the frame buffer into.
class RenderTexture {
public:
    // With a stock, a spare of that size is taken (and cleared) when there is one, and the
    // texture goes back to it at the end instead of to the driver.
    RenderTexture(std::int32_t width, std::int32_t height, RenderTextureStock* stock = nullptr);
    // Its owner goes while the context lives: at shutdown, or when a reload replaces it.
    ~RenderTexture();
    RenderTexture(const RenderTexture&) = delete;
    RenderTexture& operator=(const RenderTexture&) = delete;

    void bind() const;
    render::TextureObject& object() const { return *texture; }

    std::uint32_t glName = 0;
    std::int32_t width;
    std::int32_t height;

private:
    RenderTextureStock* stock;
    std::unique_ptr<render::TextureObject> texture;
};

// Spare render textures by size, kept while a production may be reloaded. A reload makes its
// new effects between frames while the old ones still play; their textures then come from
// here instead of from fresh driver storage, whose page faults on this kind of machine cost
// milliseconds a megabyte inside one frame. The replaced effects' textures come back at the swap.
class RenderTextureStock {
public:
    RenderTextureStock() = default;
    // Deletes the spares: before the GL context goes.
    ~RenderTextureStock();
    RenderTextureStock(const RenderTextureStock&) = delete;
    RenderTextureStock& operator=(const RenderTextureStock&) = delete;

    // Once the production is loaded: one spare for every texture in use, so that a reload that
    // remakes all their effects finds enough, and the textures in use cleared once more. A
    // decoder child forked from this process during the load (when no helper forks them)
    // leaves every page of it to be taken back at its first write; a spare would otherwise pay
    // for that inside a reload's frame.
    void prepareForReloads();
    // Spares beyond the textures in use of their size go back to the driver.
    void trim();

    std::size_t spares() const { return countOf(&Shelf::spares); }
    std::size_t inUse() const { return countOf(&Shelf::inUse); }

private:
    friend class RenderTexture;
    using Size = std::pair<std::int32_t, std::int32_t>;
    using Owned = std::unique_ptr<render::TextureObject>;
    struct Shelf {
        std::vector<render::TextureObject*> inUse;
        std::vector<Owned> spares;
    };

    // A spare, or null when there is none of that size.
    Owned take(Size size);
    void noteInUse(Size size, render::TextureObject* texture);
    void giveBack(Size size, Owned texture);
    template <typename Names>
    std::size_t countOf(Names Shelf::*names) const
    {
        std::size_t count = 0;
        for (const auto& [size, shelf] : shelves) {
            count += (shelf.*names).size();
        }
        return count;
    }

    std::map<Size, Shelf> shelves;
};
