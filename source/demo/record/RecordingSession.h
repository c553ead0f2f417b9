#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "demo/player/FrameObserver.h"
#include "demo/record/FramePipeline.h"
#include "render/PixelReader.h"
#include "demo/record/RecordingReport.h"
#include "demo/record/RecordingFrames.h"
#include "demo/record/RecordingOutputs.h"
#include "media/ImageFiles.h"

class DemoSystem;

// Plays a loaded production on the offline clock, frame by frame, into an output: the frames
// are read back behind the drawing and encoded on workers, the sound is the tune's over the
// same span, and a contact sheet goes beside them.
class RecordingSession : public FrameObserver, public FrameSink {
public:
    RecordingSession(DemoSystem& demo, RecordingOutput& output, int fps, RecordingReport& report)
        : demo(demo), output(output), report(report)
    {
        span.fps = fps;
    }

    int run();
    // After a load that a signal stopped: an output that is complete and holds no frames.
    int runStoppedLoad(int signal);
    void frameDrawn() override;
    bool prepareFrame(std::int64_t index, const RgbImage& image, std::string* error) override;
    bool writeFrame(std::int64_t index, const RgbImage& image, std::string* error) override;

private:
    void readSound();
    void handOverOldestRead();
    void chooseSheetFrames();
    void showProgress();
    bool writeSheet();
    bool finishOutput(std::int64_t frames);
    int reportStopped(std::int64_t frames, int signal) const;
    bool leavesNoFile(std::int64_t frames) const;
    int reportNoFile(const std::string& why, int exitCode) const;

    DemoSystem& demo;
    RecordingOutput& output;
    RecordingReport& report;
    RecordingSpan span;
    std::int64_t current = 0;
    std::int64_t handedOver = 0;
    std::chrono::steady_clock::time_point started;
    bool progressOnTerminal = false;
    std::int64_t lastLoggedStep = 0;
    double lastLoggedAt = 0;
    std::vector<std::int64_t> sheetFrames;
    std::vector<RgbImage> thumbnails;
    bool sheetWritten = false;
    std::unique_ptr<PixelReader> reader;
    std::unique_ptr<FramePipeline> pipeline;
    std::vector<std::int16_t> sound;
    std::string failure;
};
