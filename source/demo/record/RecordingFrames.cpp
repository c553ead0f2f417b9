/*
 * Turns frame indexes into demo times in whole milliseconds, and frame counts into sound frames,
 * with the same floor division throughout.
 */
#include "demo/record/RecordingFrames.h"

std::int64_t recordingFrameTime(std::int64_t first, std::int64_t index, int fps)
{
    return first + index * 1000 / fps;
}

std::int64_t recordingFrameCount(std::int64_t first, std::int32_t length, int fps)
{
    if (first > length) {
        return 1;
    }
    // The first index whose time exceeds length, found from above and walked back.
    std::int64_t index = ((length - first) * fps) / 1000 + 1;
    while (index > 0 && recordingFrameTime(first, index - 1, fps) > length) {
        --index;
    }
    while (recordingFrameTime(first, index, fps) <= length) {
        ++index;
    }
    return index + 1;
}

std::size_t soundFramesFor(std::int64_t frames, std::int32_t rate, int fps)
{
    return static_cast<std::size_t>(frames * rate / fps);
}
