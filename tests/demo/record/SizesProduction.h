#pragma once

#include <array>
#include <filesystem>

// The production that captures and windows of other sizes play, and its flat colours.

using Colour = std::array<int, 3>;

constexpr Colour Grey{64, 64, 64};
constexpr Colour Red{255, 0, 0};
constexpr Colour Green{0, 255, 0};
constexpr Colour White{255, 255, 255};
constexpr Colour Black{0, 0, 0};

int difference(const Colour& a, const Colour& b);

// At 10 frames a second: frame 0 shows a scissored red clear and a green fade squeezed into a
// 320 x 240 viewport; frames 1 and 2 the grey background pixelized through a capture texture and
// blurred through another. A white square turned by 30 degrees gives every frame slanted edges.
void writeSizesProduction(const std::filesystem::path& production);
