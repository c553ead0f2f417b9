#include "media/ImageFiles.h"

#include <fcntl.h>
#include <libdeflate.h>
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
std::vector<std::uint8_t> filteredRows(const RgbImage& image)
{
    constexpr std::uint8_t Sub = 1;
    constexpr std::size_t Pixel = 3;
    const std::size_t stride = static_cast<std::size_t>(image.width) * Pixel;
    std::vector<std::uint8_t> rows((stride + 1) * static_cast<std::size_t>(image.height));
    for (int y = 0; y < image.height; ++y) {
        const std::uint8_t* row = image.pixels.data() + stride * static_cast<std::size_t>(y);
        std::uint8_t* out = rows.data() + (stride + 1) * static_cast<std::size_t>(y);
        *out++ = Sub;
        std::copy(row, row + std::min(Pixel, stride), out);
        for (std::size_t i = Pixel; i < stride; ++i) {
            out[i] = static_cast<std::uint8_t>(row[i] - row[i - Pixel]);
        }
    }
    return rows;
}

// Length, type, data and the CRC of type and data.
void appendChunk(std::vector<std::uint8_t>& out, const char (&type)[5], std::span<const std::uint8_t> data)
{
    putBigEndian32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    const std::uint32_t crc = libdeflate_crc32(0, out.data() + typeAt, out.size() - typeAt);
    putBigEndian32(out, crc);
}

} // namespace

std::vector<std::uint8_t> encodePng(const RgbImage& image)
{
    const std::vector<std::uint8_t> rows = filteredRows(image);
    const std::unique_ptr<libdeflate_compressor, CompressorFree> compressor(libdeflate_alloc_compressor(DeflateLevel));
    if (!compressor) {
        throw std::bad_alloc();
    }
    std::vector<std::uint8_t> deflated(libdeflate_zlib_compress_bound(compressor.get(), rows.size()));
    deflated.resize(
        libdeflate_zlib_compress(compressor.get(), rows.data(), rows.size(), deflated.data(), deflated.size()));

    std::vector<std::uint8_t> header;
    putBigEndian32(header, static_cast<std::uint32_t>(image.width));
    putBigEndian32(header, static_cast<std::uint32_t>(image.height));
    // 8 bits a channel, RGB, deflate, adaptive filtering, not interlaced.
    header.insert(header.end(), {8, 2, 0, 0, 0});

    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    png.reserve(deflated.size() + 64);
    appendChunk(png, "IHDR", header);
    appendChunk(png, "IDAT", deflated);
    appendChunk(png, "IEND", {});
    return png;
}

bool writePng(const std::string& path, const RgbImage& image, std::string* error)
{
    const std::vector<std::uint8_t> png = encodePng(image);
    return writePieces(path, {png}, error);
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
