/*
 * Entry point of demoplayer. It parses the command line and answers help, version and --new before
 * any production is touched; the GL API choice is also applied at this point. It then starts the
 * isolation helper and makes the capture and chart paths absolute. Next it enters the production
 * folder and checks for script.txt. Finally it runs one mode, with check taking precedence over
 * capture, capture over chart, and chart over live play. Every path ends in an exit code from
 * ExitCodes.
 */
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "demo/record/Recording.h"
#include "demo/player/ExitCodes.h"
#include "demo/player/DemoSystem.h"
#include "demo/tools/ProductionChart.h"
#include "demo/tools/ProductionCheck.h"
#include "demo/load/ProductionReading.h"
#include "platform/IsolationHelper.h"
#include "platform/DialogView.h"
#include "platform/GLSurface.h"
#include "platform/MessageBox.h"
#include "shell/CommandLine.h"
#include "shell/LaunchDialog.h"
#include "shell/NewProduction.h"

namespace {


int play(const RunOptions& options)
{
    // Only a live run that shows the dialog needs a display; --no-dialog carries on without one.
    if (!options.noDialog && !platform::canShowDialogs()) {
        std::fputs("demoplayer: there is no display to show the launch dialog on; "
                   "use --no-dialog to play without it, or --capture OUTDIR to render it to pictures\n",
                   stderr);
        return ExitFailed;
    }
    // Stays ExitFailed when init fails for a reason other than quitting in the dialog or a refused
    // frame size.
    int result = ExitFailed;
    {
        DemoSystem demo(options, PlayerSetup::liveRun());
        demo.useLaunchDialog(runLaunchDialog);
        if (demo.init()) {
            result = demo.run();
            demo.shutdown();
        } else if (demo.quitInDialog()) {
            result = ExitPlayed;
        } else if (demo.frameSizeRefused()) {
            result = ExitUsage;
        }
    }
    platform::shutdownVideo();
    return result;
}

int capture(const RunOptions& options)
{
    const int result = recordProduction(options);
    platform::shutdownVideo();
    return result;
}

// Every mode works from script.txt, so a folder without one says so before anything else: a run
// would first miss the loading picture, and --chart with its file forgotten would take the
// folder for the file. The message, or nullopt when the script is there.
std::optional<std::string> missingScript(const std::string& givenDirectory)
{
    std::error_code ignored;
    // The test is relative to the current folder, so it only means something after main's chdir.
    if (std::filesystem::exists(ScriptFileName, ignored)) {
        return std::nullopt;
    }
    const std::string folder = std::filesystem::current_path(ignored).string();
    // With no folder given, for example, the message reads "No script.txt in /work/demo (the
    // current folder)".
    return std::string("No ") + ScriptFileName + " in " + folder + (givenDirectory.empty() ? " (the current folder)" : "");
}

// The capture folder is named from where the program was started, not from the production.
std::string absolutePath(const std::string& path)
{
    // An empty path stays empty, so main's "was this asked for" tests still hold; an absolute path
    // is kept as it is.
    if (path.empty() || path.front() == '/') {
        return path;
    }
    std::vector<char> buffer(4096);
    // A working folder longer than the 4096-byte buffer makes getcwd fail, and the path then comes
    // back unchanged.
    if (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        return path;
    }
    return std::string(buffer.data()) + "/" + path;
}

int makeNewProduction(const std::string& folder)
{
    const std::string error = writeNewProduction(folder);
    if (!error.empty()) {
        std::fprintf(stderr, "demoplayer: %s\n", error.c_str());
        return ExitFailed;
    }
    std::printf("Made a new production in %s. Play it while you change its script.txt:\n"
                "  demoplayer --watch --no-dialog --windowed %s\n",
                folder.c_str(), folder.c_str());
    // ExitPlayed doubles as the success code for modes that play nothing.
    return ExitPlayed;
}

} // namespace

int main(int argc, char** argv)
{
    // The program name is left out, so arguments[0] is the first real argument.
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    std::string error;
    const std::optional<CommandLine> line = parseCommandLine(arguments, &error);
    if (!line) {
        std::fprintf(stderr, "demoplayer: %s\nTry 'demoplayer --help'.\n", error.c_str());
        return ExitUsage;
    }
    if (line->help) {
        std::fputs(usageText().c_str(), stdout);
        return ExitPlayed;
    }
    if (line->version) {
        std::printf("demoplayer %s\n", DEMOPLAYER_VERSION);
        return ExitPlayed;
    }
    // The API is chosen here, before any GL surface can exist.
    if (line->glApi) {
        platform::chooseGLApi(*line->glApi);
    }
    // --new runs before chdir, so its folder is resolved from where the program was started.
    if (!line->newProduction.empty()) {
        return makeNewProduction(line->newProduction);
    }
    // Before the program grows: decoder children are forked from the helper, not from a
    // process with its pictures and GL driver loaded.
    platform::startIsolationHelper();
    RunOptions options = line->options;
    // This has to come before chdir, or relative output paths would resolve inside the production
    // folder.
    options.recordingTarget = absolutePath(options.recordingTarget);
    options.chartFile = absolutePath(options.chartFile);
    if (!line->directory.empty() && ::chdir(line->directory.c_str()) != 0) {
        std::fprintf(stderr, "demoplayer: cannot enter the production folder '%s': %s\n", line->directory.c_str(),
                     std::strerror(errno));
        return ExitFailed;
    }
    if (const std::optional<std::string> missing = missingScript(line->directory)) {
        // Only a plain run shows a message box; check, capture and chart write to stderr.
        const bool plainRun = !options.check && options.recordingTarget.empty() && options.chartFile.empty();
        if (plainRun) {
            platform::showMessage("ERROR", *missing, platform::MessageIcon::Exclamation);
        } else {
            std::fprintf(stderr, "demoplayer: %s\n", missing->c_str());
        }
        return ExitFailed;
    }
    // Check is tested first, then capture, then chart, so a command line naming several runs only
    // the first that matches.
    if (options.check) {
        return checkProduction(options);
    }
    if (!options.recordingTarget.empty()) {
        return capture(options);
    }
    if (!options.chartFile.empty()) {
        return chartProduction(options);
    }
    return play(options);
}
