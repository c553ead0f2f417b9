#include "support/PngReader.h"

#include <png.h>

#include <stdexcept>

RgbImage readPngFile(const std::filesystem::path& file)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, file.c_str()) == 0) {
        throw std::runtime_error("cannot read " + file.string() + ": " + image.message);
    }
    image.format = PNG_FORMAT_RGB;
    RgbImage result;
    result.width = static_cast<int>(image.width);
    result.height = static_cast<int>(image.height);
    result.pixels.resize(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, result.pixels.data(), 0, nullptr) == 0) {
        throw std::runtime_error("cannot decode " + file.string() + ": " + image.message);
    }
    return result;
}
