#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "render/PixelReader.h"
#include "media/FrameLayout.h"
#include "media/ImageFiles.h"

// What the pipeline does with each frame.
class FrameSink {
public:
    virtual ~FrameSink() = default;
    // On any worker, several frames at once, in any order.
    virtual bool prepareFrame(std::int64_t index, const RgbImage& image, std::string* error) = 0;
    // One frame at a time, in index order.
    virtual bool writeFrame(std::int64_t index, const RgbImage& image, std::string* error) = 0;
};

// Turns read-back frames (bottom row first, BGRA as the reader gives them) into RGB top-down pictures and hands them to a sink on
// worker threads. A fixed set of slots bounds the frames in flight, so memory stays flat over any
// length: acquire waits while all are busy. With no workers every step runs at once on the
// caller's thread, one after another.
class FramePipeline {
public:
    struct Slot {
        std::int64_t index = 0;
        std::vector<std::uint8_t> raw;
        RgbImage image;
        // The picture as drawn, before it is placed in a frame of another layout.
        RgbImage drawn;
    };

    FramePipeline(FrameSink& sink, int width, int height, int workers, int slots);
    ~FramePipeline();
    FramePipeline(const FramePipeline&) = delete;
    FramePipeline& operator=(const FramePipeline&) = delete;

    // A free slot to read frame `index` into (indices come 0, 1, 2, ...); null after a failure.
    Slot* acquire(std::int64_t index);
    void submit(Slot* slot);
    // Waits for every submitted frame; false with the first failure in *error.
    bool finish(std::string* error);
    // Before the first frame: frames are read at the layout's render size and handed on at its
    // frame size.
    void placeInto(const FrameLayout& frame) { placement = frame; }

    // Seconds spent in each step, added up over the threads.
    struct Times {
        double convert = 0;
        double prepare = 0;
        double write = 0;
    };
    Times times() const { return spent; }

private:
    void work();
    void process(Slot& slot);
    bool failed() const { return !failure.empty(); }

    FrameSink& sink;
    int width;
    int height;
    std::optional<FrameLayout> placement;
    std::vector<std::unique_ptr<Slot>> storage;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Slot*> freeSlots;
    std::deque<Slot*> queued;
    std::int64_t nextToWrite = 0;
    bool closing = false;
    std::string failure;
    Times spent;
    std::vector<std::thread> workers;
};
