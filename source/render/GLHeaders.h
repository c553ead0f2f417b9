#pragma once

// The GL entry points of the back end: through libepoxy natively (desktop GL or GLES, whichever
// context is current), WebGL 2's own under emscripten.
#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif
