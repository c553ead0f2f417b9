#pragma once

#include <functional>
#include <string>

// What went wrong in a load, as a value: the load goes on or stops, and whoever drives it (a
// start, a reload, --check) chooses where it is told.
struct LoadError {
    // The message box's caption and text, as a start shows it.
    std::string caption;
    std::string text;
    // The data file it is about; empty when none.
    std::string file;
    // Why the file could not be read at all; empty when it was read.
    std::string unreadable;
};

using ReportLoadError = std::function<void(const LoadError&)>;

// In a message box (or only on stderr, under platform::QuietMessages).
void showLoadError(const LoadError& error);
