#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "media/NameLibrary.h"
#include "media/PictureDecoder.h"

namespace render {
class TextureObject;
} // namespace render

// A picture of the production as a GL texture object, which it owns.
class Texture {
public:
    Texture(std::string name, std::string file);
    // Its owner goes while the context lives: at shutdown, or when a reload replaces it. A
    // texture that never got a picture has nothing to delete, so it may go anywhere.
    ~Texture();
    Texture(Texture&& other) noexcept;
    Texture& operator=(Texture&& other) noexcept;
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // Decodes the picture in buffer and uploads it; the caller keeps the buffer. Returns false
    // (after its message) when the picture is damaged, too large for the GL, or has neither 3
    // nor 4 channels.
    bool load(const unsigned char* buffer, std::size_t size);
    // The checked decoding load does, without the GL: nullopt (after its message) where load
    // would fail for the picture itself. maxSide is the largest side the GL would take.
    std::optional<DecodedPicture> decode(const unsigned char* buffer, std::size_t size, int maxSide) const;
    // The GL half of load: a new texture object of a picture whose rows were already turned
    // bottom first (turnUpsideDown), in place of the one the texture had.
    void upload(const DecodedPicture& picture);
    void bind() const;
    // The GL texture object's name; 0 until a picture was uploaded.
    std::uint32_t glName() const;
    // Null until a picture was uploaded.
    render::TextureObject* textureObject() const;
    // From now on this texture shows the GL texture of `other` (of the same file), whichever
    // of them uploads a picture: a file declared under many names is decoded and held once.
    void sharePictureOf(const Texture& other);

    std::string name;
    std::string file;

private:
    // Shared by the textures of one file; the last of them deletes the GL texture.
    std::shared_ptr<std::unique_ptr<render::TextureObject>> object;
};

using TextureLibrary = NameLibrary<Texture>;

// The largest side a texture of the current GL may have.
int largestTextureSide();
