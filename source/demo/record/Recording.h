#pragma once

#include "demo/record/RecordingReport.h"

struct RunOptions;

// Recording is the offline rendering of a whole production into frames and sound (the
// --capture option); effects' grabs of the frame buffer are ScreenCapture, another matter.

// Renders the production in the current folder offline into options.recordingTarget: a folder
// (PNG frames, frames.txt, audio.wav and a contact sheet) or a video file with a contact sheet
// beside it. Returns the exit code: 2 when --start-at lies past the production's length.
// Where the time went goes to report, when given.
int recordProduction(const RunOptions& options, RecordingReport* report = nullptr);
