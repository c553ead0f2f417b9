#pragma once
// The web build's GL: the browser's GL emulation behind our own front layer. Every source that
// includes GL/gl.h reaches the front layer's functions under the GL names it calls.
#include_next <GL/gl.h>
#ifndef DEMOPLAYER_FRONT_GL_INSIDE
#include "web/gl/FrontGLNames.h"
#endif
