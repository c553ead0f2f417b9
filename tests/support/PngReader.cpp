#include "support/PngReader.h"

#include <stdexcept>
#include <optional>
#include <string>
#include <utility>

// Wraps readPng, turning its failure into a runtime_error carrying the reader's own error message.
RgbImage readPngFile(const std::filesystem::path& file)
{
    std::string error;
    std::optional<RgbImage> image = readPng(file.string(), &error);
    if (!image) {
        throw std::runtime_error(error);
    }
    return std::move(*image);
}
