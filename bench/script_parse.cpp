// Parse and build time of a generated script with 10,000 effect declarations.
#include <chrono>
#include <cstdio>
#include <string>

#include "demo/player/DemoSystem.h"
#include "effects/EffectDescriptors.h"
#include "script/EffectTypes.h"
#include "script/ScriptError.h"
#include "script/ScriptParser.h"

namespace {

// The generator cycles through five declaration kinds with i % 5, so 10,000 gives 2,000 of each;
// main treats any other effect count in the built production as a failure.
constexpr int effectCount = 10000;
// Only the fastest of these runs is reported, which keeps one slow run from skewing the figure.
constexpr int repetitions = 5;

// A mix of declarations whose effects need no GL context, with constants, curves and comments.
std::string generateScript()
{
    std::string script = "# generated\nsettings { title = \"bench\" music = \"tune.ogg\" length = 600000 start = 0 }\n"
                         "graphic { name = \"logo\" file = \"data/logo.png\" }\n";
    // Indexed by the same kind as types below: bodies[k] holds the fields for types[k].
    const char* const bodies[] = {
        "clearColor = true clearStencil = false clearDepth = true colorValue = ( 0, 0, 0 ) stencilValue = 0 "
        "depthValue = 1",
        "texture = \"logo\" x = 0 y = 0 z = -5 width = 2 height = 1 angleX = 0 angleY = 0\n"
        "  angleZ = curve ( \"linear\" ) { time = 1000 value = 0 time = 9000 value = 360 } alpha = 1",
        "fadeColor = ( 1, 1, 1 ) alpha = curve ( \"spline\" ) {\n  time = 0 value = 0 # rise\n"
        "  time = 500 value = 1 time = 1000 value = 0 }",
        "x = 10 y = 20 width = 300 height = 200",
        "width = 1024 height = 768",
    };
    const char* const types[] = {"framebuffer_clear", "bitmap_standard", "fade_standard", "scissor", "viewport"};
    // Worked example: i = 7 gives kind 2 (fade_standard), name "effect7", begin 350, end 4350 and
    // layer 0.
    for (int i = 0; i < effectCount; ++i) {
        const int kind = i % 5;
        script += "effect ( \"" + std::string(types[kind]) + "\" ) { name = \"effect" + std::to_string(i) +
                  "\" begin = " + std::to_string(i * 50) + " end = " + std::to_string(i * 50 + 4000) +
                  " layer = " + std::to_string(i % 7) + "\n  " + bodies[kind] + " }\n";
    }
    return script;
}

} // namespace

int main()
{
    const std::string script = generateScript();
    // Starts far above any real time, so the first run's time always replaces it.
    double best = 1e300;
    for (int run = 0; run < repetitions; ++run) {
        // Declared inside the loop, so each run builds into a new DemoSystem and the count check
        // sees only that run's effects.
        DemoSystem demo;
        // The timed span covers parsing and building; generating the script is outside it.
        const auto start = std::chrono::steady_clock::now();
        try {
            demo.build(ScriptParser(effectTypes()).parse(script));
        } catch (const ScriptError& error) {
            std::fprintf(stderr, "%s\n", error.what());
            return 1;
        }
        const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
        // A mismatch ends the bench with 1 before any time is printed.
        if (demo.production().effects.size() != static_cast<std::size_t>(effectCount)) {
            std::fprintf(stderr, "expected %d effects, got %zu\n", effectCount, demo.production().effects.size());
            return 1;
        }
        best = elapsed.count() < best ? elapsed.count() : best;
    }
    // Per-effect figure: best milliseconds times 1000 over the effect count, e.g. a best of 50 ms
    // prints 5.00 us.
    std::printf("script of %d effects, %zu bytes: best of %d parses and builds %.2f ms (%.2f us per effect)\n", effectCount,
                script.size(), repetitions, best, best * 1000.0 / effectCount);
    return 0;
}
