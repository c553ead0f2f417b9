/*
 * Converts read-back frames into top-down RGB pictures, composes them into the frame layout when
 * one was set, and hands them to a sink, on worker threads when there are any. The caller acquires
 * a slot for each index, fills its raw bytes and submits it. Frames are prepared in parallel but
 * written strictly in index order, tracked by nextToWrite. All shared state sits under one mutex
 * with one condition variable, and the first failure stops later writes and makes acquire return
 * null.
 */
#include "demo/record/FramePipeline.h"

#include <chrono>
#include <cstring>
#include <exception>
#include <string>

#include "demo/record/RecordingReport.h"

namespace {

using Clock = std::chrono::steady_clock;

// Bottom-up BGRA as GL reads it, to RGB top-down as files want it.
void toTopDownRgb(const std::vector<std::uint8_t>& raw, int width, int height, RgbImage& image)
{
    image.width = width;
    image.height = height;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    image.pixels.resize(rowBytes * static_cast<std::size_t>(height));
    const std::size_t rawRowBytes = static_cast<std::size_t>(width) * 4;
    for (int y = 0; y < height; ++y) {
        // Source rows are read from the last one up, which flips the picture; each pixel swaps
        // blue and red and drops alpha, so bytes 10, 20, 30, 255 become 30, 20, 10.
        const std::uint8_t* from = raw.data() + static_cast<std::size_t>(height - 1 - y) * rawRowBytes;
        std::uint8_t* to = image.pixels.data() + static_cast<std::size_t>(y) * rowBytes;
        for (int x = 0; x < width; ++x) {
            to[0] = from[2];
            to[1] = from[1];
            to[2] = from[0];
            to += 3;
            from += 4;
        }
    }
}

// A step that throws (memory running out while a picture is encoded) fails its frame like a
// step that says it failed, so that the capture ends with a message instead of terminating.
template <typename Step>
bool runStep(std::int64_t index, std::string* error, Step&& step)
{
    // error is written here only on a throw; the step may also fill it itself and return false.
    try {
        return step();
    } catch (const std::exception& thrown) {
        *error = "frame " + std::to_string(index) + " could not be written: " + thrown.what();
    } catch (...) {
        *error = "frame " + std::to_string(index) + " could not be written";
    }
    return false;
}

} // namespace

FramePipeline::FramePipeline(FrameSink& sink, int width, int height, int workerCount, int slots)
    : sink(sink), width(width), height(height)
{
    // storage owns the slots and freeSlots only points at them, so each slot's buffers are reused
    // frame after frame.
    for (int i = 0; i < slots; ++i) {
        storage.push_back(std::make_unique<Slot>());
        freeSlots.push_back(storage.back().get());
    }
    for (int i = 0; i < workerCount; ++i) {
        workers.emplace_back([this] { work(); });
    }
}

FramePipeline::~FramePipeline()
{
    std::string ignored;
    // Joins any workers still running so none outlives the members it uses; the failure message is
    // dropped.
    finish(&ignored);
}

FramePipeline::Slot* FramePipeline::acquire(std::int64_t index)
{
    std::unique_lock lock(mutex);
    // Blocks while every slot is in flight, which bounds memory; a failure wakes it so the caller
    // stops drawing.
    changed.wait(lock, [this] { return !freeSlots.empty() || failed(); });
    if (failed()) {
        return nullptr;
    }
    Slot* slot = freeSlots.back();
    freeSlots.pop_back();
    slot->index = index;
    return slot;
}

void FramePipeline::submit(Slot* slot)
{
    // With no workers the frame is converted and written now; process's wait for nextToWrite
    // passes at once only if indices are submitted in order.
    if (workers.empty()) {
        process(*slot);
        return;
    }
    {
        const std::lock_guard lock(mutex);
        queued.push_back(slot);
    }
    changed.notify_all();
}

void FramePipeline::work()
{
    while (true) {
        Slot* slot = nullptr;
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [this] { return !queued.empty() || closing; });
            // Slots still queued are processed before a worker exits on closing.
            if (queued.empty()) {
                return;
            }
            slot = queued.front();
            queued.pop_front();
        }
        process(*slot);
    }
}

// Slots are queued in index order, so the worker with the lowest index never waits for its
// turn and the others wait only for it.
void FramePipeline::process(Slot& slot)
{
    std::string error;
    const Clock::time_point start = Clock::now();
    Clock::time_point converted = start;
    bool good = runStep(slot.index, &error, [&] {
        if (placement) {
            toTopDownRgb(slot.raw, width, height, slot.drawn);
            composeFrame(slot.drawn, *placement, slot.image);
        } else {
            toTopDownRgb(slot.raw, width, height, slot.image);
        }
        converted = Clock::now();
        return sink.prepareFrame(slot.index, slot.image, &error);
    });
    // If conversion throws, converted stays at start, so all the time counts as prepare and none
    // as convert.
    const double prepareSeconds = secondsSince(converted);
    {
        std::unique_lock lock(mutex);
        // Each frame waits here for its turn to write; a failure releases every waiter so no
        // worker hangs.
        changed.wait(lock, [&] { return nextToWrite == slot.index || failed(); });
        good = good && !failed();
    }
    const Clock::time_point writing = Clock::now();
    if (good) {
        good = runStep(slot.index, &error, [&] { return sink.writeFrame(slot.index, slot.image, &error); });
    }
    {
        const std::lock_guard lock(mutex);
        spent.convert += std::chrono::duration<double>(converted - start).count();
        spent.prepare += prepareSeconds;
        spent.write += secondsSince(writing);
        // Only the first failure is kept; every frame still advances nextToWrite and frees its
        // slot so waiting threads move on.
        if (!good && failure.empty()) {
            failure = error.empty() ? "a frame could not be written" : error;
        }
        ++nextToWrite;
        freeSlots.push_back(&slot);
    }
    changed.notify_all();
}

bool FramePipeline::finish(std::string* error)
{
    {
        const std::lock_guard lock(mutex);
        // Set under the lock so that a worker cannot miss the wake-up between its check and its
        // wait.
        closing = true;
    }
    changed.notify_all();
    for (std::thread& worker : workers) {
        worker.join();
    }
    workers.clear();
    *error = failure;
    return failure.empty();
}
