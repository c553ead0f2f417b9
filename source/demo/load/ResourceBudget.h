#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "demo/player/RunOptions.h"
#include "script/ProductionScript.h"

// What one production may ask of the machine. A script can ask for any number of effects and
// capture textures of any allowed size; past these the load would be killed by the kernel or
// a frame would take minutes.
struct ResourceLimits {
    // Textures and render textures together, in bytes of the process's memory.
    std::uint64_t textureMemory = 0;
    // Declarations. The loading screen is drawn after each texture and model (some 10 ms with
    // a software GL), and every effect declaration makes its effect.
    std::size_t graphics = 1000;
    std::size_t models = 1000;
    std::size_t effects = 10000;
    // Effects in force whose spans hold one moment: what a frame draws.
    std::size_t effectsAtOnce = 64;
};

// Half the machine's physical memory for textures, unless the command line says otherwise.
ResourceLimits resourceLimits(const RunOptions& options);

// The memory a texture of that size takes. The GL driver keeps about two copies of its pixels
// (measured with llvmpipe: an 8192 x 8192 capture texture adds 512 MB to the process).
std::uint64_t textureCost(std::int64_t width, std::int64_t height);

// Keeps the account of one load.
class ResourceBudget {
public:
    explicit ResourceBudget(ResourceLimits limits) : limits(limits) {}

    // Before any object of the script is made: the declaration counts, the effects at once and
    // the render textures, whose sizes the script gives. One line for each limit passed.
    std::vector<std::string> checkScript(const ProductionScript& script);
    // A picture about to become a texture; "" while the account stays within the limit.
    std::string takePicture(const std::string& file, std::int64_t width, std::int64_t height);

private:
    std::string memoryProblem(const std::string& what) const;

    ResourceLimits limits;
    std::uint64_t textureBytes = 0;
};

