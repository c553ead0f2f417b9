#pragma once

#include <optional>
#include <string>
#include <vector>

#include "demo/player/RunOptions.h"
#include "platform/GLSurface.h"

struct CommandLine {
    RunOptions options;
    std::string directory; // the production folder; empty: the current one
    // --new: the folder to write a starter production into; empty: none.
    std::string newProduction;
    bool help = false;
    bool version = false;
    // --gl es|desktop: the GL to draw through; unset: desktop, or what DEMOPLAYER_GL says.
    std::optional<platform::GLApi> glApi;
};

// The arguments after the program's name. nullopt on a usage error, with *error naming the
// argument at fault.
std::optional<CommandLine> parseCommandLine(const std::vector<std::string>& arguments, std::string* error);

// The --help text.
std::string usageText();
