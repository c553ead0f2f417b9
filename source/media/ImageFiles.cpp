#include "media/ImageFiles.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

File openForWriting(const std::string& path, std::string* error)
{
    File file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        *error = "cannot write " + path + ": " + std::strerror(errno);
    }
    return file;
}

void putLittleEndian(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

bool closeChecked(File file, const std::string& path, std::string* error)
{
    const bool failed = std::ferror(file.get()) != 0;
    if (std::fclose(file.release()) != 0 || failed) {
        *error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

} // namespace

bool writePng(const std::string& path, const RgbImage& image, std::string* error)
{
    File file = openForWriting(path, error);
    if (!file) {
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        *error = "cannot write " + path + ": out of memory";
        return false;
    }
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        *error = "cannot write " + path + ": PNG encoding failed";
        return false;
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Frames are an intermediate for a video encoder: zlib's fastest level halves the capture
    // time of the example for about a quarter more disk.
    png_set_compression_level(png, 1);
    png_write_info(png, info);
    const std::size_t stride = static_cast<std::size_t>(image.width) * 3;
    for (int y = 0; y < image.height; ++y) {
        png_write_row(png, image.pixels.data() + stride * static_cast<std::size_t>(y));
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return closeChecked(std::move(file), path, error);
}

bool writeWav(const std::string& path, const std::vector<std::int16_t>& stereoSamples, int sampleRate,
              std::string* error)
{
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(stereoSamples.size() * sizeof(std::int16_t));
    std::vector<std::uint8_t> header;
    header.insert(header.end(), {'R', 'I', 'F', 'F'});
    putLittleEndian(header, 36 + dataBytes, 4);
    header.insert(header.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    putLittleEndian(header, 16, 4);
    putLittleEndian(header, 1, 2); // PCM
    putLittleEndian(header, 2, 2); // stereo
    putLittleEndian(header, static_cast<std::uint32_t>(sampleRate), 4);
    putLittleEndian(header, static_cast<std::uint32_t>(sampleRate) * 4, 4);
    putLittleEndian(header, 4, 2);
    putLittleEndian(header, 16, 2);
    header.insert(header.end(), {'d', 'a', 't', 'a'});
    putLittleEndian(header, dataBytes, 4);

    File file = openForWriting(path, error);
    if (!file) {
        return false;
    }
    std::fwrite(header.data(), 1, header.size(), file.get());
    std::vector<std::uint8_t> body;
    body.reserve(dataBytes);
    for (const std::int16_t sample : stereoSamples) {
        putLittleEndian(body, static_cast<std::uint16_t>(sample), 2);
    }
    // An empty body has no buffer, and fwrite takes none.
    if (!body.empty()) {
        std::fwrite(body.data(), 1, body.size(), file.get());
    }
    return closeChecked(std::move(file), path, error);
}

RgbImage shrink(const RgbImage& image, int factor)
{
    RgbImage small;
    small.width = image.width / factor;
    small.height = image.height / factor;
    small.pixels.resize(static_cast<std::size_t>(small.width) * static_cast<std::size_t>(small.height) * 3);
    const int area = factor * factor;
    for (int y = 0; y < small.height; ++y) {
        for (int x = 0; x < small.width; ++x) {
            for (int channel = 0; channel < 3; ++channel) {
                int sum = 0;
                for (int dy = 0; dy < factor; ++dy) {
                    for (int dx = 0; dx < factor; ++dx) {
                        const std::size_t source =
                            (static_cast<std::size_t>(y * factor + dy) * static_cast<std::size_t>(image.width) +
                             static_cast<std::size_t>(x * factor + dx)) * 3 + static_cast<std::size_t>(channel);
                        sum += image.pixels[source];
                    }
                }
                small.pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(small.width) +
                              static_cast<std::size_t>(x)) * 3 + static_cast<std::size_t>(channel)] =
                    static_cast<std::uint8_t>((sum + area / 2) / area);
            }
        }
    }
    return small;
}

void paste(RgbImage& sheet, const RgbImage& tile, int left, int top)
{
    const std::size_t rowBytes = static_cast<std::size_t>(tile.width) * 3;
    for (int y = 0; y < tile.height && top + y < sheet.height; ++y) {
        const std::size_t target =
            (static_cast<std::size_t>(top + y) * static_cast<std::size_t>(sheet.width) + static_cast<std::size_t>(left)) * 3;
        std::memcpy(sheet.pixels.data() + target, tile.pixels.data() + rowBytes * static_cast<std::size_t>(y), rowBytes);
    }
}
