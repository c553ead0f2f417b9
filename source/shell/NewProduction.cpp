/*
 * Makes a starter production in a folder. It first refuses a path that is a file or a folder that
 * is not empty. It then makes data/graphics and writes a JPEG loading picture, a PNG picture and
 * script.txt, whose graphic entry names that PNG. Both pictures come from one generator with
 * different tints. Errors come back as text and an empty string means done; writing stops at the
 * first failure, and files already written stay.
 */
#include "shell/NewProduction.h"

#include <jpeglib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "media/ImageFiles.h"

namespace {

// Each picture is 256 by 256 RGB, so 196,608 bytes of pixels.
constexpr int PictureSide = 256;

// The graphic path and the 10000 ms length must match the PNG written below and the effects' end
// times.
constexpr const char* StarterScript =
    "# A first production. Play it while you change it:\n"
    "#   demoplayer --watch --no-dialog --windowed .\n"
    "# Every time is in milliseconds; docs/script-reference.md describes every key.\n"
    "settings { title = \"New production\" length = 10000 start = 0 }\n"
    "graphic { name = \"picture\" file = \"data/graphics/picture.png\" }\n"
    "\n"
    "effect ( \"framebuffer_clear\" ) {\n"
    "\tname = \"clear\" begin = 0 end = 10000 layer = 0\n"
    "\tclearColor = true clearStencil = false clearDepth = true\n"
    "\tcolorValue = ( 0.1, 0.1, 0.2 ) stencilValue = 0 depthValue = 1\n"
    "}\n"
    "effect ( \"bitmap_standard\" ) {\n"
    "\tname = \"picture\" begin = 0 end = 10000 layer = 1\n"
    "\ttexture = \"picture\"\n"
    "\tx = 0 y = 0 z = -5 width = 1.5 height = 1.5 angleX = 0 angleY = 0\n"
    "\tangleZ = curve ( \"linear\" ) { time = 0 value = 0 time = 10000 value = 90 }\n"
    "\talpha = curve ( \"linear\" ) { time = 0 value = 0 time = 2000 value = 1 }\n"
    "}\n"
    "effect ( \"fade_standard\" ) {\n"
    "\tname = \"fade out\" begin = 8000 end = 10000 layer = 2\n"
    "\tfadeColor = ( 0, 0, 0 )\n"
    "\talpha = curve ( \"linear\" ) { time = 8000 value = 0 time = 10000 value = 1 }\n"
    "}\n";

// A soft diagonal gradient with a lighter frame, so that the picture's edges and turn show.
RgbImage starterPicture(int red, int green, int blue)
{
    RgbImage image{PictureSide, PictureSide, std::vector<std::uint8_t>(PictureSide * PictureSide * 3)};
    for (int y = 0; y < PictureSide; ++y) {
        for (int x = 0; x < PictureSide; ++x) {
            const bool frame = x < 12 || y < 12 || x >= PictureSide - 12 || y >= PictureSide - 12;
            // The frame band is 12 pixels wide at full shade. Inside it the shade grows along x+y:
            // at (12,12) it is 64 + 24*191/512 = 72, and at (243,243) it is 64 + 486*191/512 =
            // 245.
            const int shade = frame ? 255 : 64 + (x + y) * 191 / (2 * PictureSide);
            // Row-major with 3 bytes a pixel, so pixel (x,y) starts at (y*256+x)*3.
            std::uint8_t* pixel = &image.pixels[static_cast<std::size_t>((y * PictureSide + x) * 3)];
            // Each channel is the shade scaled by its tint; with red 120 a frame pixel gets
            // 255*120/255 = 120.
            pixel[0] = static_cast<std::uint8_t>(shade * red / 255);
            pixel[1] = static_cast<std::uint8_t>(shade * green / 255);
            pixel[2] = static_cast<std::uint8_t>(shade * blue / 255);
        }
    }
    return image;
}

// The loading picture has to be where every production keeps it, as a JPEG.
bool writeJpeg(const std::string& path, const RgbImage& image, std::string* error)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        *error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    jpeg_compress_struct compressor{};
    jpeg_error_mgr errors{};
    compressor.err = jpeg_std_error(&errors);
    jpeg_create_compress(&compressor);
    jpeg_stdio_dest(&compressor, file);
    compressor.image_width = static_cast<JDIMENSION>(image.width);
    compressor.image_height = static_cast<JDIMENSION>(image.height);
    compressor.input_components = 3;
    compressor.in_color_space = JCS_RGB;
    // jpeg_set_defaults reads in_color_space, so the colour space has to be set before it.
    jpeg_set_defaults(&compressor);
    jpeg_set_quality(&compressor, 90, TRUE);
    jpeg_start_compress(&compressor, TRUE);
    while (compressor.next_scanline < compressor.image_height) {
        // The row for scanline n starts n*width*3 bytes in; the cast is there because libjpeg
        // takes non-const rows.
        auto* row = const_cast<JSAMPROW>(&image.pixels[static_cast<std::size_t>(compressor.next_scanline) *
                                                        static_cast<std::size_t>(image.width) * 3]);
        jpeg_write_scanlines(&compressor, &row, 1);
    }
    jpeg_finish_compress(&compressor);
    jpeg_destroy_compress(&compressor);
    // Buffered bytes reach the file at fclose, so its result decides success, and errno then names
    // the cause.
    if (std::fclose(file) != 0) {
        *error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool writeText(const std::string& path, const char* text, std::string* error)
{
    // Binary mode writes the script's newlines exactly as they are.
    std::ofstream out(path, std::ios::binary);
    out << text;
    out.close();
    // Checked after close, so a failure to open, write or flush all end up here.
    if (!out) {
        *error = "cannot write " + path;
        return false;
    }
    return true;
}

// Appended rather than concatenated: GCC 12 at -O3 misreads a literal + string + literal.
std::string aboutFolder(const std::filesystem::path& folder, const char* problem)
{
    std::string text("'");
    text.append(folder.string()).append("' ").append(problem);
    return text;
}

// Empty means the folder may be used, either because it does not exist or because it is an empty
// directory.
std::string refusal(const std::filesystem::path& folder)
{
    std::error_code failure;
    if (!std::filesystem::exists(folder, failure)) {
        return "";
    }
    if (!std::filesystem::is_directory(folder, failure)) {
        return aboutFolder(folder, "exists and is not a folder; --new makes a new production folder");
    }
    // An error while looking inside the folder is reported the same way as a folder that is not
    // empty.
    if (!std::filesystem::is_empty(folder, failure) || failure) {
        return aboutFolder(folder, "is not empty; --new writes only into a new or empty folder");
    }
    return "";
}

} // namespace

std::string writeNewProduction(const std::string& folder)
{
    const std::filesystem::path root(folder);
    if (std::string refused = refusal(root); !refused.empty()) {
        return refused;
    }
    std::error_code failure;
    // create_directories also makes the root and succeeds when the folders already exist.
    std::filesystem::create_directories(root / "data" / "graphics", failure);
    if (failure) {
        return "cannot make " + (root / "data" / "graphics").string() + ": " + failure.message();
    }
    std::string error;
    const std::string graphics = (root / "data" / "graphics").string();
    // The || chain stops at the first writer that fails, and that writer has already set error;
    // the loading picture is bluish and the shown picture orange.
    if (!writeJpeg(graphics + "/loading.jpg", starterPicture(120, 160, 255), &error) ||
        !writePng(graphics + "/picture.png", starterPicture(255, 190, 90), &error) ||
        !writeText((root / "script.txt").string(), StarterScript, &error)) {
        return error;
    }
    return "";
}
