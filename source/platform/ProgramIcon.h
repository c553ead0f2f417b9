#pragma once

namespace platform {

// The program's icon, compiled into the binary with the dialog resources.
inline constexpr const char* ProgramIconResource = "/org/demoplayer/demoplayer-icon.png";

// Gives an SDL window the program's icon; a missing icon leaves the default one.
void applyProgramIcon(void* sdlWindow);

} // namespace platform
