#pragma once

#include "demo/RunOptions.h"

// --check: reads script.txt in the working directory as loading would, then tries to read
// every file it names (textures, model files, music). Prints "OK: ..." and returns 0 when all
// is well; otherwise names each problem on stderr and returns 1. Shows no window and opens no
// audio device.
int checkProduction(const RunOptions& options);
