#pragma once

#include "demo/player/RunOptions.h"

// --chart: reads script.txt in the working directory and writes the picture of its timeline to
// options.chartFile. No window, no GL; no texture, model or tune is loaded. 0 when written, 1
// when the script or the picture failed (with the reason on stderr).
int chartProduction(const RunOptions& options);
