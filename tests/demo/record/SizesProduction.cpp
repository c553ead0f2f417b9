/*
 * Writes the size-test production: a white loading image, a white texture, a silent module and a
 * 250 ms script whose content changes every 100 ms, plus a helper that measures how far two
 * colours differ. Effects stack by layer, and at 10 frames a second frames 0, 1 and 2 fall into
 * the 0–99, 100–199 and 200–299 ms windows.
 */
#include "demo/record/SizesProduction.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "support/ProductionFiles.h"
#include "support/TempDirectory.h"

namespace fs = std::filesystem;

namespace {

// Within 0–99 ms the scissor limits the red clear to a 300 x 200 box at (100, 100); stencil_status
// at layer 3 turns the scissor off, so later layers draw over the whole frame.
std::string scriptText()
{
    const std::string background =
        "effect ( \"framebuffer_clear\" ) { name = \"grey\" begin = 0 end = 299 layer = 0\n"
        "  clearColor = true clearStencil = false clearDepth = true\n"
        "  colorValue = ( 0.25, 0.25, 0.25 ) stencilValue = 0 depthValue = 1 }\n"
        "effect ( \"scissor\" ) { name = \"clip\" begin = 0 end = 99 layer = 1\n"
        "  x = 100 y = 100 width = 300 height = 200 }\n"
        "effect ( \"framebuffer_clear\" ) { name = \"red\" begin = 0 end = 99 layer = 2\n"
        "  clearColor = true clearStencil = false clearDepth = false\n"
        "  colorValue = ( 1, 0, 0 ) stencilValue = 0 depthValue = 1 }\n"
        "effect ( \"stencil_status\" ) { name = \"unclip\" begin = 0 end = 99 layer = 3 scissor = false }\n"
        "effect ( \"bitmap_standard\" ) { name = \"square\" begin = 0 end = 299 layer = 8 texture = \"white\"\n"
        "  x = 1.5 y = 1 z = -5 width = 0.5 height = 0.5 angleX = 0 angleY = 0 angleZ = 30 alpha = 1 }\n";
    // A viewport would undo a capture's redirection, and a scissor in the script's pixels clips
    // a capture region that keeps its size, so they play in frame 0 only.
    const std::string corner =
        "effect ( \"viewport\" ) { name = \"small\" begin = 0 end = 99 layer = 4 width = 320 height = 240 }\n"
        "effect ( \"fade_standard\" ) { name = \"green\" begin = 0 end = 99 layer = 5\n"
        "  fadeColor = ( 0, 1, 0 ) alpha = 1 }\n"
        "effect ( \"viewport\" ) { name = \"full\" begin = 0 end = 99 layer = 6 width = 1024 height = 768 }\n";
    // Both sit at layer 9, above the square at 8, so the square goes through the capture texture
    // with the background.
    const std::string captures =
        "effect ( \"distortion_pixelize\" ) { name = \"cells\" begin = 100 end = 199 layer = 9\n"
        "  textureSizeX = 256 textureSizeY = 192 meshSizeX = 16 meshSizeY = 12 }\n"
        "effect ( \"blur_standard\" ) { name = \"blur\" begin = 200 end = 299 layer = 9\n"
        "  textureSizeX = 256 textureSizeY = 256 times = 3 displacement = 2 }\n";
    // Length 250 ends the run before 300 ms, so at 10 fps the frames are at 0, 100 and 200 ms.
    return "settings { title = \"sizes\" music = \"data/music/tune.mod\" length = 250 start = 0 }\n"
           "graphic { name = \"white\" file = \"data/graphics/white.png\" }\n" +
           background + corner + captures;
}

} // namespace

// The largest gap over the three channels: Grey against {70, 60, 64} gives max(6, 4, 0) = 6.
int difference(const Colour& a, const Colour& b)
{
    int most = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        most = std::max(most, std::abs(a[i] - b[i]));
    }
    return most;
}

void writeSizesProduction(const fs::path& production)
{
    writeImage(production / "data/graphics/loading.jpg", 16, 16, 3, plain({255, 255, 255, 255}));
    // This path must match the "white" graphic entry in scriptText.
    writeImage(production / "data/graphics/white.png", 16, 16, 4, plain({255, 255, 255, 255}));
    writeSilentModule(production / "data/music/tune.mod");
    writeFileText(production / "script.txt", scriptText());
}
