#pragma once

namespace platform {

// The dialog file, its picture and the icon live in the binary under this prefix.
inline constexpr const char* ResourcePrefix = "/org/demoplayer/";

// Makes sure the compiled-in resources are linked and registered before they are looked up.
void useCompiledResources();

} // namespace platform
