/*
 * Turns PNG, JPEG, BMP or TGA bytes into a DecodedPicture with its rows top first, picking the
 * decoder by sniffPictureFormat and capping maxSide at pictureSideCap. Each path first holds the
 * header's claims to the file's length, so that no library sizes buffers from numbers the bytes
 * cannot back. libpng and libjpeg report failures through handlers that longjmp back to a setjmp
 * in the reading helper. DevIL works through its bound image. Every failure returns nullopt with a
 * reason in error, and a bad_alloc anywhere becomes "out of memory".
 */
#include "media/PictureDecoder.h"

#include <IL/il.h>
#include <jpeglib.h>
#include <jerror.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <new>

#include "media/PictureHeaders.h"

namespace {

void allocatePixels(DecodedPicture& picture, int width, int height, int channels);

} // namespace

void turnUpsideDown(DecodedPicture& picture)
{
    // Rows are width × channels bytes with no padding, as allocatePixels lays them out, e.g. 9
    // bytes for a 3-pixel RGB row.
    const std::size_t rowBytes = static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.channels);
    // The pair meets in the middle: an odd height leaves the centre row in place, and a height of
    // 0 or 1 swaps nothing.
    for (int top = 0, bottom = picture.height - 1; top < bottom; ++top, --bottom) {
        std::swap_ranges(picture.pixels.begin() + static_cast<std::ptrdiff_t>(rowBytes * static_cast<std::size_t>(top)),
                         picture.pixels.begin() + static_cast<std::ptrdiff_t>(rowBytes * static_cast<std::size_t>(top + 1)),
                         picture.pixels.begin() + static_cast<std::ptrdiff_t>(rowBytes * static_cast<std::size_t>(bottom)));
    }
}

namespace {

void allocatePixels(DecodedPicture& picture, int width, int height, int channels)
{
    picture.width = width;
    picture.height = height;
    picture.channels = channels;
    // Multiplied in size_t so that large sides do not overflow int.
    picture.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                          static_cast<std::size_t>(channels));
}

// ---- PNG through libpng

struct PngInput {
    std::span<const std::uint8_t> bytes;
    // Read cursor into bytes; it never passes bytes.size().
    std::size_t at = 0;
    std::string error;
};

[[noreturn]] void pngFailed(png_structp png, png_const_charp message)
{
    // The error pointer is the PngInput given to png_create_read_struct.
    auto* input = static_cast<PngInput*>(png_get_error_ptr(png));
    // Keeps the first reason, so the "truncated" that pngRead sets survives the png_error it
    // raises.
    if (input->error.empty()) {
        input->error = message;
    }
    // Jumps to the setjmp in readPngInto, since libpng's error callback must not return.
    png_longjmp(png, 1);
}

void pngIgnoreWarning(png_structp, png_const_charp) {}

void pngRead(png_structp png, png_bytep out, png_size_t length)
{
    auto* input = static_cast<PngInput*>(png_get_io_ptr(png));
    // at never exceeds the size, so the subtraction cannot wrap; a request longer than what is
    // left fails instead of reading past the span.
    if (length > input->bytes.size() - input->at) {
        input->error = "truncated";
        png_error(png, "truncated");
    }
    std::memcpy(out, input->bytes.data() + input->at, length);
    input->at += length;
}

// The transformations DevIL applied, so that every picture keeps the pixels it had.
int setPngTransforms(png_structp png, png_infop info)
{
    const int colourType = png_get_color_type(png, info);
    // Together these bring every colour type to 8-bit samples: 16-bit is stripped, a palette
    // becomes RGB, low-depth grey widens to 8 bits, and tRNS becomes an alpha channel.
    if (png_get_bit_depth(png, info) == 16) {
        png_set_strip_16(png);
    }
    if (colourType == PNG_COLOR_TYPE_PALETTE) {
        png_set_palette_to_rgb(png);
    }
    if (colourType == PNG_COLOR_TYPE_GRAY) {
        png_set_expand_gray_1_2_4_to_8(png);
    }
    if (png_get_valid(png, info, PNG_INFO_tRNS)) {
        png_set_tRNS_to_alpha(png);
    }
    png_set_packing(png);
    png_set_interlace_handling(png);
    // Updating the info after all transforms are set makes the channel count below match the rows
    // png_read_image writes.
    png_read_update_info(png, info);
    return png_get_channels(png, info);
}

// Separate from decodePng so that nothing with a destructor lives across the longjmp.
bool readPngInto(png_structp png, png_infop info, DecodedPicture& picture, std::vector<png_bytep>& rows)
{
    // pngFailed lands here. The caller then destroys the read struct, and a partly filled picture
    // is dropped.
    if (setjmp(png_jmpbuf(png)) != 0) {
        return false;
    }
    png_read_info(png, info);
    const int channels = setPngTransforms(png, info);
    allocatePixels(picture, static_cast<int>(png_get_image_width(png, info)),
                   static_cast<int>(png_get_image_height(png, info)), channels);
    rows.resize(static_cast<std::size_t>(picture.height));
    const std::size_t rowBytes = static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(channels);
    for (std::size_t y = 0; y < rows.size(); ++y) {
        // Each row pointer aims into the picture's own buffer, so png_read_image decodes in place,
        // top row first.
        rows[y] = picture.pixels.data() + rowBytes * y;
    }
    png_read_image(png, rows.data());
    // Reads the chunks after the image data too, so a damaged tail still fails.
    png_read_end(png, nullptr);
    return true;
}

std::uint32_t bigEndian(std::span<const std::uint8_t> bytes, std::size_t at)
{
    // Four bytes, most significant first; callers keep at + 4 within the span.
    return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 | std::uint32_t{bytes[at + 2]} << 8 |
           bytes[at + 3];
}

// libpng refuses absurd sizes too, but in words of its own.
std::string pngSizeProblem(std::span<const std::uint8_t> bytes, int maxSide)
{
    constexpr std::size_t headerEnd = 24;
    // Offsets 12 to 23 hold the first chunk's type, then width and height. A file too short for
    // them, or not starting with IHDR, is left to the chunk walk and to libpng.
    if (bytes.size() < headerEnd || std::memcmp(bytes.data() + 12, "IHDR", 4) != 0) {
        return "";
    }
    return checkPictureSize(bigEndian(bytes, 16), bigEndian(bytes, 20), maxSide);
}

// Deflate turns one byte into 1032 at the very most.
constexpr std::uint64_t deflateMostExpansion = 1032;

// The filtered rows the header promises, without interlacing (which only adds to them).
std::uint64_t pngRawBytes(std::span<const std::uint8_t> bytes)
{
    const std::uint64_t width = bigEndian(bytes, 16);
    const std::uint64_t height = bigEndian(bytes, 20);
    const std::uint64_t depth = bytes[24];
    const std::uint8_t colourType = bytes[25];
    // Samples a pixel by PNG colour type: 2 (RGB) has 3, 4 (grey and alpha) 2, 6 (RGBA) 4, and
    // grey or palette 1.
    const std::uint64_t samples = colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1;
    // One filter byte a row plus its bits rounded up to bytes. For example, width 10 in RGB at
    // depth 8 gives 1 + (240 + 7) / 8 = 31 bytes a row.
    return height * (1 + (width * samples * depth + 7) / 8);
}

// libpng allocates what a chunk's length claims before it reads the chunk, and the picture
// before its data: both are held to what the file's bytes can hold.
std::string pngChunkProblem(std::span<const std::uint8_t> bytes)
{
    constexpr std::size_t signatureSize = 8;
    constexpr std::size_t chunkHead = 8;   // length and type
    constexpr std::size_t chunkFrame = 12; // and the CRC
    std::uint64_t imageData = 0;
    // Walks the chunks after the signature while a length and a type still fit. The length is
    // 64-bit, so length + 12 cannot overflow.
    for (std::size_t at = signatureSize; at + chunkHead <= bytes.size();) {
        const std::uint64_t length = bigEndian(bytes, at);
        const std::string type(reinterpret_cast<const char*>(bytes.data() + at + 4), 4);
        const std::uint64_t left = bytes.size() - at;
        // For example, with 100 bytes left, a chunk claiming 200 reports "claims 200 bytes, 112
        // more than the file holds".
        if (length + chunkFrame > left) {
            return "truncated: chunk '" + type + "' claims " + std::to_string(length) + " bytes, " +
                   std::to_string(length + chunkFrame - left) + " more than the file holds";
        }
        if (type == "IEND") {
            break;
        }
        // The lengths of all IDAT chunks add up as the compressed image data.
        imageData += type == "IDAT" ? length : 0;
        at += chunkFrame + static_cast<std::size_t>(length);
    }
    // The raw rows must fit in what the IDAT bytes can inflate to, plus one more byte's worth; 10
    // IDAT bytes allow 11352 raw bytes. The size guard covers pngRawBytes' reads at 24 and 25.
    if (bytes.size() >= 26 && pngRawBytes(bytes) > imageData * deflateMostExpansion + deflateMostExpansion) {
        return tooFewBytes("damaged", imageData, "bytes of image data", bigEndian(bytes, 16), bigEndian(bytes, 20));
    }
    return "";
}

// Decompressed text and profile chunks are the only ones libpng holds whole.
constexpr png_alloc_size_t pngChunkMemory = 8u << 20;

std::optional<DecodedPicture> decodePng(std::span<const std::uint8_t> bytes, int maxSide, std::string& error)
{
    // Both header checks run before libpng is created, so a refused file allocates nothing.
    error = pngSizeProblem(bytes, maxSide);
    if (error.empty()) {
        error = pngChunkProblem(bytes);
    }
    if (!error.empty()) {
        return std::nullopt;
    }
    PngInput input{bytes, 0, {}};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &input, pngFailed, pngIgnoreWarning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    // info is null when either creation failed; both are reported as bad_alloc, which
    // decodePicture turns into "out of memory".
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        throw std::bad_alloc();
    }
    png_set_read_fn(png, &input, pngRead);
    // Applies the same side cap inside libpng.
    png_set_user_limits(png, static_cast<png_uint_32>(maxSide), static_cast<png_uint_32>(maxSide));
    // Caps a single chunk's allocation at 8 MiB.
    png_set_chunk_malloc_max(png, pngChunkMemory);
    DecodedPicture picture;
    std::vector<png_bytep> rows;
    const bool read = readPngInto(png, info, picture, rows);
    // Destroyed after readPngInto has returned, on success and on failure alike.
    png_destroy_read_struct(&png, &info, nullptr);
    if (!read) {
        // A cut file shows up either as pngRead's own reason or as libpng's short-data message;
        // both become "truncated", and anything else becomes "damaged: " with libpng's text.
        const bool cut = input.error == "truncated" || input.error.find("Not enough image data") != std::string::npos;
        error = cut ? "truncated" : "damaged: " + input.error;
        return std::nullopt;
    }
    return picture;
}

// ---- JPEG through libjpeg

struct JpegErrors {
    // The handlers cast libjpeg's error manager pointer back to the whole JpegErrors.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    std::string error;
    std::string warning;
};

std::string jpegMessage(j_common_ptr jpeg)
{
    char text[JMSG_LENGTH_MAX] = {};
    jpeg->err->format_message(jpeg, text);
    return text;
}

[[noreturn]] void jpegFailed(j_common_ptr jpeg)
{
    auto* errors = reinterpret_cast<JpegErrors*>(jpeg->err);
    // Jumps to whichever setjmp last set jump: decodeJpeg's while the decompressor is being set
    // up, readJpegInto's afterwards.
    errors->error = jpegMessage(jpeg);
    std::longjmp(errors->jump, 1);
}

// libjpeg only warns of damaged or missing data and goes on with grey; for us that is an error.
void jpegMessageEmitted(j_common_ptr jpeg, int level)
{
    auto* errors = reinterpret_cast<JpegErrors*>(jpeg->err);
    // Only the first warning (level below 0) is kept, and extraneous trailing data is tolerated;
    // trace messages are ignored.
    if (level >= 0 || !errors->warning.empty() || errors->manager.msg_code == JWRN_EXTRANEOUS_DATA) {
        return;
    }
    // A premature end becomes "truncated". libjpeg decodes on, but decodeJpeg refuses the picture
    // afterwards.
    errors->warning = errors->manager.msg_code == JWRN_JPEG_EOF ? "truncated" : "damaged: " + jpegMessage(jpeg);
}

// A progressive file can hold any number of scans, each a pass over the whole picture.
constexpr int jpegScanLimit = 500;

void jpegProgress(j_common_ptr jpeg)
{
    auto* decompress = reinterpret_cast<j_decompress_ptr>(jpeg);
    // input_scan_number counts the scans read so far, so the 501st scan aborts the decode.
    if (decompress->input_scan_number > jpegScanLimit) {
        auto* errors = reinterpret_cast<JpegErrors*>(jpeg->err);
        errors->error = "damaged: more than " + std::to_string(jpegScanLimit) + " scans";
        std::longjmp(errors->jump, 1);
    }
}

// Every 8 x 8 block of the first component codes its DC value: a bit at least with Huffman
// codes, a sliver of one with the adaptive arithmetic coder. A file too small for its blocks is
// refused before libjpeg sizes its buffers (a progressive one, the whole picture's) by the header.
std::string jpegSizeProblem(const jpeg_decompress_struct& jpeg, std::size_t fileSize)
{
    // Blocks are 8 × 8, rounded up on each side: 100 × 50 gives 13 × 7 = 91 blocks. With Huffman
    // coding that needs at least 12 bytes (96 ≥ 91), while 11 bytes (88) are refused.
    const std::uint64_t blocks = (std::uint64_t{jpeg.image_width} + 7) / 8 * ((std::uint64_t{jpeg.image_height} + 7) / 8);
    const std::uint64_t blocksPerByte = jpeg.arith_code ? 8 * 64 : 8;
    if (blocks <= fileSize * blocksPerByte) {
        return "";
    }
    return tooFewBytes("damaged", fileSize, "bytes", jpeg.image_width, jpeg.image_height);
}

bool readJpegInto(jpeg_decompress_struct& jpeg, JpegErrors& errors, int maxSide, std::size_t fileSize,
                  DecodedPicture& picture)
{
    // Re-armed here, so a longjmp during header reading or decoding returns false with
    // errors.error set.
    if (setjmp(errors.jump) != 0) {
        return false;
    }
    jpeg_read_header(&jpeg, TRUE);
    errors.error = checkPictureSize(jpeg.image_width, jpeg.image_height, maxSide);
    if (errors.error.empty()) {
        errors.error = jpegSizeProblem(jpeg, fileSize);
    }
    if (!errors.error.empty()) {
        return false;
    }
    // Refused before decompression starts, so only grey or RGB output reaches the pixel copy.
    if (jpeg.jpeg_color_space == JCS_CMYK || jpeg.jpeg_color_space == JCS_YCCK) {
        errors.error = "CMYK JPEG is not a picture format we read";
        return false;
    }
    if (jpeg.jpeg_color_space != JCS_GRAYSCALE) {
        jpeg.out_color_space = JCS_RGB;
    }
    jpeg_start_decompress(&jpeg);
    allocatePixels(picture, static_cast<int>(jpeg.output_width), static_cast<int>(jpeg.output_height),
                   jpeg.output_components);
    const std::size_t rowBytes = static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.channels);
    // Reads one scanline at a time straight into its row, at the offset of output_scanline, which
    // libjpeg advances.
    while (jpeg.output_scanline < jpeg.output_height) {
        JSAMPROW row = picture.pixels.data() + rowBytes * jpeg.output_scanline;
        jpeg_read_scanlines(&jpeg, &row, 1);
    }
    jpeg_finish_decompress(&jpeg);
    return true;
}

std::optional<DecodedPicture> decodeJpeg(std::span<const std::uint8_t> bytes, int maxSide, std::string& error)
{
    jpeg_decompress_struct jpeg{};
    JpegErrors errors{};
    jpeg.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jpegFailed;
    errors.manager.emit_message = jpegMessageEmitted;
    jpeg_progress_mgr progress{};
    progress.progress_monitor = jpegProgress;
    DecodedPicture picture;
    // volatile so that its value is defined after a longjmp back into this frame.
    volatile bool read = false;
    if (setjmp(errors.jump) == 0) {
        jpeg_create_decompress(&jpeg);
        jpeg.progress = &progress;
        jpeg_mem_src(&jpeg, bytes.data(), static_cast<unsigned long>(bytes.size()));
        read = readJpegInto(jpeg, errors, maxSide, bytes.size(), picture);
    }
    // Destroyed whether decoding finished or jumped out.
    jpeg_destroy_decompress(&jpeg);
    // Any warning refuses a fully decoded picture, and it takes precedence over error as the
    // reason.
    if (read && errors.warning.empty()) {
        return picture;
    }
    error = !errors.warning.empty() ? errors.warning : errors.error;
    return std::nullopt;
}

// ---- BMP and TGA through DevIL, behind the header checks

int devilChannels(ILint format, ILint bytesPerPixel)
{
    // Other formats fall back to bytes per pixel, which takeDevilImage then requires to equal the
    // channel count.
    switch (format) {
    case IL_RGB:
    case IL_BGR:
        return 3;
    case IL_RGBA:
    case IL_BGRA:
        return 4;
    case IL_LUMINANCE_ALPHA:
        return 2;
    default:
        return static_cast<int>(bytesPerPixel);
    }
}

void swapRedAndBlue(DecodedPicture& picture)
{
    const std::size_t step = static_cast<std::size_t>(picture.channels);
    // Swaps bytes 0 and 2 of each pixel. It is called only for 3- and 4-channel BGR formats.
    for (std::size_t at = 0; at + 2 < picture.pixels.size(); at += step) {
        std::swap(picture.pixels[at], picture.pixels[at + 2]);
    }
}

// What DevIL holds for the bound image, once it proved to be what the header promised.
std::optional<DecodedPicture> takeDevilImage(const PictureHeader& header, std::string& error)
{
    const ILint width = ilGetInteger(IL_IMAGE_WIDTH);
    const ILint height = ilGetInteger(IL_IMAGE_HEIGHT);
    const ILint bytesPerPixel = ilGetInteger(IL_IMAGE_BPP);
    const ILint format = ilGetInteger(IL_IMAGE_FORMAT);
    const int channels = devilChannels(format, bytesPerPixel);
    const std::int64_t promised = std::int64_t{width} * height * bytesPerPixel;
    // None of DevIL's numbers are trusted. The sides must match the checked header, samples must
    // be 8-bit, and the data size must equal width × height × bytes per pixel, so the memcpy
    // copies exactly the pixels buffer's size.
    if (width != header.width || height != header.height || ilGetInteger(IL_IMAGE_TYPE) != IL_UNSIGNED_BYTE ||
        channels != bytesPerPixel || ilGetInteger(IL_IMAGE_SIZE_OF_DATA) != promised || ilGetData() == nullptr) {
        error = "damaged: the decoded pixels are not what the header promises";
        return std::nullopt;
    }
    DecodedPicture picture;
    allocatePixels(picture, width, height, channels);
    std::memcpy(picture.pixels.data(), ilGetData(), picture.pixels.size());
    if (format == IL_BGR || format == IL_BGRA) {
        swapRedAndBlue(picture);
    }
    // Bottom-first images become the top-first rows DecodedPicture promises.
    if (ilGetInteger(IL_IMAGE_ORIGIN) == IL_ORIGIN_LOWER_LEFT) {
        turnUpsideDown(picture);
    }
    return picture;
}

std::optional<DecodedPicture> decodeWithDevil(std::span<const std::uint8_t> bytes, PictureFormat format, int maxSide,
                                              std::string& error)
{
    PictureHeader header;
    // The header checks refuse sizes, depths and lengths the file cannot back before DevIL sees
    // any byte.
    const bool headerRead =
        format == PictureFormat::Bmp ? readBmpHeader(bytes, maxSide, header, error) : readTgaHeader(bytes, maxSide, header, error);
    if (!headerRead) {
        return std::nullopt;
    }
    // DevIL mishandles a BMP stored top row first: it reads a copy that says bottom first.
    std::vector<std::uint8_t> copy;
    const bool flippedBmp = format == PictureFormat::Bmp && header.topRowFirst;
    if (flippedBmp) {
        copy.assign(bytes.begin(), bytes.end());
        const auto height = static_cast<std::uint32_t>(header.height);
        // Writes the positive height, little-endian, over the 4-byte height field at offset 22,
        // the same field readBmpHeader read.
        for (int i = 0; i < 4; ++i) {
            copy[22 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(height >> (8 * i));
        }
        // bytes now views the copy, which lives until this function returns.
        bytes = copy;
    }
    // DevIL decodes into a bound image, so each call generates, binds, loads and then deletes its
    // own.
    ilInit();
    ILuint image = 0;
    ilGenImages(1, &image);
    ilBindImage(image);
    const ILenum type = format == PictureFormat::Bmp ? IL_BMP : IL_TGA;
    std::optional<DecodedPicture> picture;
    if (ilLoadL(type, bytes.data(), static_cast<ILuint>(bytes.size())) == IL_TRUE) {
        picture = takeDevilImage(header, error);
    } else {
        error = "damaged";
    }
    // Deleted on every path, after the pixels were copied out.
    ilDeleteImages(1, &image);
    if (picture && flippedBmp) {
        // Undoes the row order that the rewritten height implied, so the picture ends up top first
        // like the others.
        turnUpsideDown(*picture);
    }
    return picture;
}

} // namespace

std::optional<DecodedPicture> decodePicture(std::span<const std::uint8_t> bytes, int maxSide, std::string& error)
{
    // For example, a maxSide of 32768 becomes 16384.
    maxSide = std::min(maxSide, pictureSideCap);
    try {
        switch (sniffPictureFormat(bytes)) {
        case PictureFormat::Png:
            return decodePng(bytes, maxSide, error);
        case PictureFormat::Jpeg:
            return decodeJpeg(bytes, maxSide, error);
        case PictureFormat::Bmp:
            return decodeWithDevil(bytes, PictureFormat::Bmp, maxSide, error);
        case PictureFormat::Tga:
            return decodeWithDevil(bytes, PictureFormat::Tga, maxSide, error);
        case PictureFormat::Unknown:
            break;
        }
        error = "not a picture format we read";
    } catch (const std::bad_alloc&) {
        // bad_alloc from pixel buffers or from libpng's setup ends here.
        error = "out of memory";
    }
    return std::nullopt;
}
