#pragma once

// Gets each finished frame before the buffers are swapped.
class FrameObserver {
public:
    virtual ~FrameObserver() = default;
    virtual void frameDrawn() = 0;
};
