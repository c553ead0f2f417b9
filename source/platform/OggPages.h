#pragma once

#include <cstddef>
#include <string>

namespace platform {

// Why an Ogg stream is cut short ("its last page is cut short", "it ends without its
// end-of-stream page"), or "" when its pages run whole to the end-of-stream page or the bytes are
// not Ogg at all. The decoder stops quietly at a cut, which would pass for a short tune.
std::string oggTruncation(const unsigned char* bytes, std::size_t size);

} // namespace platform
