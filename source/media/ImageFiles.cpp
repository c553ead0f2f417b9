#include "media/ImageFiles.h"

#include <fcntl.h>
#include <libdeflate.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <new>
#include <span>

namespace {

void putLittleEndian(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

void putBigEndian32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

bool failWriting(const std::string& path, int code, std::string* error)
{
    *error = "cannot write " + path + ": " + std::strerror(code);
    return false;
}

// The pieces one after another into a new file. A file that cannot be completed (a full disk,
// an I/O error) is removed, so that no half-written file looks like a good one.
bool writePieces(const std::string& path, std::initializer_list<std::span<const std::uint8_t>> pieces,
                 std::string* error)
{
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (descriptor < 0) {
        return failWriting(path, errno, error);
    }
    int failure = 0;
    for (std::span<const std::uint8_t> piece : pieces) {
        while (failure == 0 && !piece.empty()) {
            const ssize_t written = ::write(descriptor, piece.data(), piece.size());
            if (written < 0 && errno != EINTR) {
                failure = errno;
            } else if (written > 0) {
                piece = piece.subspan(static_cast<std::size_t>(written));
            }
        }
    }
    struct stat info {};
    // Only a plain file is ours to remove; a device or pipe the path names stays.
    const bool plainFile = ::fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode);
    if (::close(descriptor) != 0 && failure == 0) {
        failure = errno;
    }
    if (failure != 0) {
        if (plainFile) {
            ::unlink(path.c_str());
        }
        return failWriting(path, failure, error);
    }
    return true;
}

struct CompressorFree {
    void operator()(libdeflate_compressor* compressor) const { libdeflate_free_compressor(compressor); }
};

// libdeflate's fastest level: frames are an intermediate for a video encoder, and it deflates
// several times faster than zlib's fastest for about the same size.
constexpr int DeflateLevel = 1;

// Each row as PNG filter type 1 ("sub"): the difference to the pixel on the left, which turns
// flat and smoothly shaded parts into runs of zeros and small values, at one subtraction a byte
// that the compiler does many at a time.
void filterRows(const RgbImage& image, std::vector<std::uint8_t>& rows)
{
    constexpr std::uint8_t Sub = 1;
    constexpr std::size_t Pixel = 3;
    const std::size_t stride = static_cast<std::size_t>(image.width) * Pixel;
    rows.resize((stride + 1) * static_cast<std::size_t>(image.height));
    for (int y = 0; y < image.height; ++y) {
        const std::uint8_t* row = image.pixels.data() + stride * static_cast<std::size_t>(y);
        std::uint8_t* out = rows.data() + (stride + 1) * static_cast<std::size_t>(y);
        *out++ = Sub;
        std::copy(row, row + std::min(Pixel, stride), out);
        for (std::size_t i = Pixel; i < stride; ++i) {
            out[i] = static_cast<std::uint8_t>(row[i] - row[i - Pixel]);
        }
    }
}

// What encoding a picture needs, kept by each thread from one picture to the next: fresh
// megabytes for every frame, zeroed and faulted in, cost twice the deflating itself.
struct PngScratch {
    std::vector<std::uint8_t> rows;
    std::vector<std::uint8_t> deflated;
    std::unique_ptr<libdeflate_compressor, CompressorFree> compressor;
};

// The zlib stream of the picture's filtered rows, in this thread's scratch until its next call.
std::span<const std::uint8_t> deflatedRows(const RgbImage& image)
{
    thread_local PngScratch scratch;
    if (!scratch.compressor) {
        scratch.compressor.reset(libdeflate_alloc_compressor(DeflateLevel));
        if (!scratch.compressor) {
            throw std::bad_alloc();
        }
    }
    filterRows(image, scratch.rows);
    scratch.deflated.resize(libdeflate_zlib_compress_bound(scratch.compressor.get(), scratch.rows.size()));
    const std::size_t size = libdeflate_zlib_compress(scratch.compressor.get(), scratch.rows.data(),
                                                      scratch.rows.size(), scratch.deflated.data(),
                                                      scratch.deflated.size());
    return {scratch.deflated.data(), size};
}

// Length, type, data and the CRC of type and data.
void appendChunk(std::vector<std::uint8_t>& out, const char (&type)[5], std::span<const std::uint8_t> data)
{
    putBigEndian32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    putBigEndian32(out, libdeflate_crc32(0, out.data() + typeAt, out.size() - typeAt));
}

// What comes before the IDAT chunk's data: the signature, IHDR, and IDAT's length and type.
std::vector<std::uint8_t> pngHead(const RgbImage& image, std::size_t dataSize)
{
    std::vector<std::uint8_t> header;
    putBigEndian32(header, static_cast<std::uint32_t>(image.width));
    putBigEndian32(header, static_cast<std::uint32_t>(image.height));
    // 8 bits a channel, RGB, deflate, adaptive filtering, not interlaced.
    header.insert(header.end(), {8, 2, 0, 0, 0});
    std::vector<std::uint8_t> head = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    appendChunk(head, "IHDR", header);
    putBigEndian32(head, static_cast<std::uint32_t>(dataSize));
    head.insert(head.end(), {'I', 'D', 'A', 'T'});
    return head;
}

// What comes after it: IDAT's CRC and the IEND chunk.
std::vector<std::uint8_t> pngTail(std::span<const std::uint8_t> data)
{
    static constexpr std::uint8_t Type[] = {'I', 'D', 'A', 'T'};
    std::vector<std::uint8_t> tail;
    putBigEndian32(tail, libdeflate_crc32(libdeflate_crc32(0, Type, sizeof Type), data.data(), data.size()));
    appendChunk(tail, "IEND", {});
    return tail;
}

} // namespace

std::vector<std::uint8_t> encodePng(const RgbImage& image)
{
    const std::span<const std::uint8_t> data = deflatedRows(image);
    std::vector<std::uint8_t> png = pngHead(image, data.size());
    png.insert(png.end(), data.begin(), data.end());
    const std::vector<std::uint8_t> tail = pngTail(data);
    png.insert(png.end(), tail.begin(), tail.end());
    return png;
}

bool writePng(const std::string& path, const RgbImage& image, std::string* error)
{
    const std::span<const std::uint8_t> data = deflatedRows(image);
    return writePieces(path, {pngHead(image, data.size()), data, pngTail(data)}, error);
}

bool writeTextFile(const std::string& path, const std::string& text, std::string* error)
{
    return writePieces(path, {std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())}, error);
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

    std::vector<std::uint8_t> body;
    body.reserve(dataBytes);
    for (const std::int16_t sample : stereoSamples) {
        putLittleEndian(body, static_cast<std::uint16_t>(sample), 2);
    }
    return writePieces(path, {header, body}, error);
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

std::optional<RgbImage> readPng(const std::string& path, std::string* error)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
        *error = "cannot read " + path + ": " + image.message;
        return std::nullopt;
    }
    image.format = PNG_FORMAT_RGB;
    RgbImage result;
    result.width = static_cast<int>(image.width);
    result.height = static_cast<int>(image.height);
    result.pixels.resize(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, result.pixels.data(), 0, nullptr) == 0) {
        *error = "cannot decode " + path + ": " + image.message;
        return std::nullopt;
    }
    return result;
}
