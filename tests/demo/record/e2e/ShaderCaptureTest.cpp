// A recording of a production with shaders is deterministic: the shader reads demo time, not the
// clock, and the frame below through "screen".

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "demo/record/CaptureFiles.h"
#include "support/PngReader.h"
#include "support/ProductionFiles.h"
#include "support/TempDirectory.h"

namespace fs = std::filesystem;

namespace {

TEST(ShaderCapture, TwoRecordingsAreIdenticalAndTheShaderAnimates)
{
    TempDirectory root;
    writeProduction(root / "production", "tune.mod", std::nullopt, 300, 0);
    const fs::path production = root / "production";
    // The ripple shifts each pixel of channel 0 sideways by a sine of its height and iTime, scaled
    // by amount, and adds a tint from iTime; were iTime read from the clock, the two runs below
    // would differ.
    writeFileText(production / "data/shaders/ripple.glsl",
                  "uniform float amount;\n"
                  "void mainImage(out vec4 fragColor, in vec2 fragCoord)\n{\n"
                  "    vec2 uv = fragCoord / iResolution.xy;\n"
                  "    vec2 shift = vec2(sin(uv.y * 40.0 + iTime * 20.0), 0.0) * amount;\n"
                  "    fragColor = texture(iChannel0, uv + shift) + vec4(0.3 * uv.x, 0.0, 0.2 * fract(iTime * 3.0), 0.0);\n}\n");
    std::string script = readFileText(production / "script.txt");
    // Runs from 0 to 9000 ms, past the 300 ms length, so it covers every frame; channel0 =
    // "screen" hands the shader the frame drawn beneath it.
    script += "effect ( \"shader_standard\" ) { name = \"ripple\" begin = 0 end = 9000 layer = 5\n"
              "  file = \"data/shaders/ripple.glsl\" channel0 = \"screen\"\n"
              "  amount = curve ( \"spline\" ) { time = 0 value = 0 time = 300 value = 0.05 } }\n";
    writeFileText(production / "script.txt", script);

    // Two runs of the program, as a user would make them.
    const ProgramResult first = capture(production, root / "first", 30);
    ASSERT_EQ(first.exitCode, 0) << first.err;
    const ProgramResult second = capture(production, root / "second", 30);
    ASSERT_EQ(second.exitCode, 0) << second.err;
    int frames = 0;
    for (const auto& entry : fs::directory_iterator(root / "first")) {
        const fs::path name = entry.path().filename();
        EXPECT_TRUE(readBytes(entry.path()) == readBytes(root / "second" / name)) << name << " differs";
        frames += name.extension() == ".png" ? 1 : 0;
    }
    // Frames 1 and 8 must both exist for the comparison below.
    ASSERT_GE(frames, 9);
    // Frame 1 lies at 33 ms and frame 8 at 266 ms; both iTime and the curve's amount change
    // between them, so their pixels must differ.
    const RgbImage early = readPngFile(root / "first" / frameName(1));
    const RgbImage late = readPngFile(root / "first" / frameName(8));
    EXPECT_NE(early.pixels, late.pixels);
}

} // namespace
