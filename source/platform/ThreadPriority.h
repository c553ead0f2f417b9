#pragma once

namespace platform {

// Lowers the calling thread's scheduling priority, so that work done beside the playing demo
// yields the processor to the renderer (and to the rasterizer's threads) when both want it.
void yieldToRenderer();

} // namespace platform
