#pragma once

#include "demo/player/RunOptions.h"

// --check: reads script.txt in the working directory as loading would, then reads and decodes
// every file a run would (the loading picture, textures, model files, the tune to its end) and
// lists the script's pitfalls as warnings on stderr, by line. Prints "OK: ..." and returns 0
// when nothing would fail (and, with options.strict, nothing was warned of); otherwise names
// each problem on stderr and returns 1. Shows no window and opens no audio device.
int checkProduction(const RunOptions& options);
