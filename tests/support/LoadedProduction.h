#pragma once

#include <memory>
#include <string>

#include "demo/player/DemoSystem.h"
#include "support/TempDirectory.h"

// Keeps this process away from any display, so that windows stay offscreen and no message box
// waits for a click. Call before the first window is made.
void useHeadlessDisplay();

// A production from tests/productions copied to a temp folder with its data files, the
// working directory moved there, and a DemoSystem that played nothing yet.
class LoadedProduction {
public:
    explicit LoadedProduction(const std::string& name, RunOptions options = headlessOptions());

    static RunOptions headlessOptions();

    TempDirectory folder;
    WorkingDirectory inFolder;
    std::unique_ptr<DemoSystem> demo;
};
