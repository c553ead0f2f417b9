/*
 * Prepares a production in a fresh temp folder, with no display reachable, before a DemoSystem is
 * built there.
 */
#include "support/LoadedProduction.h"

#include <cstdlib>

#include "support/ProductionFiles.h"

void useHeadlessDisplay()
{
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
}

namespace {

const std::filesystem::path& prepared(const TempDirectory& folder, const std::string& name)
{
    useHeadlessDisplay();
    makeProduction(name, folder / "production");
    return folder.path();
}

} // namespace

// Members build in declaration order: folder first, then prepared() clears the display variables
// and copies the production, inFolder moves into it, and only then is the DemoSystem made.
LoadedProduction::LoadedProduction(const std::string& name, RunOptions options)
    : inFolder(prepared(folder, name) / "production"), demo(std::make_unique<DemoSystem>(std::move(options)))
{
}

RunOptions LoadedProduction::headlessOptions()
{
    RunOptions options;
    options.noDialog = true;
    options.windowed = true;
    options.noSound = true;
    return options;
}
