/*
 * Turns the program's argument list into a CommandLine in one left-to-right pass, then rejects
 * combinations of options that do not fit together. parseCommandLine handles the player's own
 * flags itself and hands the rest to readDemoMakerOption and readFrameOption. Those helpers
 * advance the shared index past a consumed value and report a bad value through an optional fault
 * instead of failing themselves. Values are read by valueOf in either "--name=value" or "--name
 * value" form, and the small parsers return nullopt on anything they refuse. Every error leaves
 * through usageError.
 */
#include "shell/CommandLine.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "demo/record/RecordingOutputs.h"

namespace {

// Writes the message into the caller's error string and yields nullopt, so each failing branch
// returns in one statement. error must point to a string.
std::optional<CommandLine> usageError(std::string* error, std::string text)
{
    *error = std::move(text);
    return std::nullopt;
}

// "--name=value" or "--name value": the value, and whether the next argument was used.
struct OptionValue {
    // Absent when the option stood last with no '=' form, so nothing followed it.
    std::optional<std::string> text;
    // When this is true, callers add 1 to their index, so the loop skips the value instead of
    // reading it again as a folder or an option.
    bool usedNext = false;
};

OptionValue valueOf(const std::string& argument, const std::string& name, const std::vector<std::string>& arguments,
                    std::size_t index)
{
    // startsWithOption has already matched, so a longer argument has '=' right after the name:
    // "--fps=30" with "--fps" gives "30". "--fps=" gives an empty string, not an absent value.
    if (argument.size() > name.size() && argument[name.size()] == '=') {
        return {argument.substr(name.size() + 1), false};
    }
    // The next argument is taken whatever it looks like, so "--bits --windowed" reads "--windowed"
    // as the value and fails on it.
    if (index + 1 < arguments.size()) {
        return {arguments[index + 1], true};
    }
    return {};
}

// 1 to 1000 frames a second, digits only.
std::optional<int> framesPerSecond(const std::string& text)
{
    // At most four digits keeps stoi far from overflow. "1000" passes, "01000" is refused by its
    // length alone, and "0" is refused by the range test below.
    if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    const int fps = std::stoi(text);
    return fps >= 1 && fps <= 1000 ? std::optional<int>(fps) : std::nullopt;
}

// A video extension, no extension, or a folder that exists whatever its name.
bool isCaptureTarget(const std::string& target)
{
    // An error from is_directory, such as a path that does not exist, counts as not a folder
    // instead of throwing.
    std::error_code ignored;
    return recordingKindOf(target) != RecordingKind::Unknown || std::filesystem::is_directory(target, ignored);
}

bool startsWithOption(const std::string& argument, const std::string& name)
{
    // Matches the bare name or the name followed by '=', so "--fpsx" is not taken for "--fps".
    return argument == name || argument.rfind(name + "=", 0) == 0;
}

// Demo milliseconds: digits only, below a thousand million.
std::optional<std::uint32_t> milliseconds(const std::string& text)
{
    // Nine digits at most means at most 999999999, which fits both a uint32 and stoul's unsigned
    // long, so the cast loses nothing.
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(std::stoul(text));
}

// IN-OUT, in before out.
std::optional<std::pair<std::uint32_t, std::uint32_t>> loopSpan(const std::string& text)
{
    // Splits at the first dash. "1000-2000" gives 1000 and 2000, while "2000-1000" and "5-5" fail
    // the order test. A second dash leaves a non-digit in OUT, so "1-2-3" fails too.
    const std::size_t dash = text.find('-');
    if (dash == std::string::npos) {
        return std::nullopt;
    }
    const auto in = milliseconds(text.substr(0, dash));
    const auto out = milliseconds(text.substr(dash + 1));
    if (!in || !out || *in >= *out) {
        return std::nullopt;
    }
    return std::make_pair(*in, *out);
}

// The sync editor's own default.
constexpr const char* DefaultSyncEditor = "127.0.0.1:1338";

// --sync [HOST:PORT]: the next argument is its value only when it has a colon and is no option,
// so that "--sync DIR" still names the folder.
bool readSyncOption(const std::vector<std::string>& arguments, std::size_t& i, RunOptions& options,
                    std::optional<std::string>* fault)
{
    const std::string& argument = arguments[i];
    const std::string name = "--sync";
    if (!startsWithOption(argument, name)) {
        return false;
    }
    std::string text = DefaultSyncEditor;
    // startsWithOption leaves only "--sync" or "--sync=...", so a longer argument carries its
    // value after the '='.
    if (argument.size() > name.size()) {
        text = argument.substr(name.size() + 1);
    } else if (i + 1 < arguments.size() && arguments[i + 1].find(':') != std::string::npos &&
               arguments[i + 1].rfind("-", 0) != 0) {
        // "--sync localhost:1338" consumes the address. With "--sync demo", demo stays for the
        // folder and the default address is used.
        text = arguments[++i];
    }
    std::string problem;
    // Either the parsed address or nullopt; on nullopt, problem carries parseHostPort's reason
    // into the fault message.
    options.syncEditor = platform::parseHostPort(text, problem);
    if (!options.syncEditor) {
        *fault = "--sync needs the sync editor's HOST:PORT (default " + std::string(DefaultSyncEditor) + "): " + problem;
    }
    // Returns true even with a fault, because the argument was recognised. The caller stops only
    // by looking at *fault.
    return true;
}

// --watch, --start-at MS, --loop IN-OUT, --chart OUT.png, --sync. False when the argument is none of
// them; a value at fault goes into *fault.
bool readDemoMakerOption(const std::vector<std::string>& arguments, std::size_t& i, RunOptions& options,
                         std::optional<std::string>* fault)
{
    const std::string& argument = arguments[i];
    if (argument == "--watch") {
        options.watch = true;
        return true;
    }
    if (readSyncOption(arguments, i, options, fault)) {
        return true;
    }
    // The three value options share the reading and index step; the branches below tell them apart
    // again by prefix.
    for (const char* name : {"--start-at", "--loop", "--chart"}) {
        if (!startsWithOption(argument, name)) {
            continue;
        }
        const OptionValue value = valueOf(argument, name, arguments, i);
        // A missing value becomes "" and then fails the option's own check, so a missing value and
        // a bad one get the same message.
        const std::string text = value.text.value_or("");
        // The index moves past a consumed value whether or not the value turns out good.
        i += value.usedNext ? 1 : 0;
        if (argument.rfind("--start-at", 0) == 0) {
            options.startAt = milliseconds(text);
            if (!options.startAt) {
                *fault = "--start-at needs the demo time in milliseconds, not '" + text + "'";
            }
        } else if (argument.rfind("--loop", 0) == 0) {
            options.loop = loopSpan(text);
            if (!options.loop) {
                *fault = "--loop needs IN-OUT in milliseconds with IN before OUT, not '" + text + "'";
            }
        } else if (text.empty()) {
            *fault = "--chart needs the PNG file to write";
        } else if (std::error_code ignored; std::filesystem::is_directory(text, ignored)) {
            *fault = "--chart needs the PNG file to write, and '" + text + "' is a folder: --chart OUT.png " + text;
        } else {
            // Reached only for a non-empty value that is not an existing folder.
            options.chartFile = text;
        }
        // Recognised even with a fault recorded, so the caller reports the fault rather than
        // calling the option unknown.
        return true;
    }
    // None of these options; parseCommandLine goes on to try readFrameOption.
    return false;
}

// The frame's size and shape: --size WxH|1080p|2160p, --supersample N, --stretch.
constexpr int LargestSide = 16384;

std::optional<int> frameSide(const std::string& text)
{
    // Digits only, as a demo time is read.
    const std::optional<std::uint32_t> side = milliseconds(text);
    // The digit reader is reused, so "0640" reads as 640 but "+640" and "6.4e2" are refused. The
    // side must then lie between 1 and LargestSide.
    if (!side || *side < 1 || *side > LargestSide) {
        return std::nullopt;
    }
    return static_cast<int>(*side);
}

std::optional<std::pair<int, int>> frameSize(const std::string& text)
{
    // The named sizes are tested first, since they contain no 'x' and would fail the split below.
    if (text == "1080p") {
        return std::make_pair(1920, 1080);
    }
    if (text == "2160p") {
        return std::make_pair(3840, 2160);
    }
    // Only a lower-case 'x' separates the sides. "1920x1080" gives 1920 by 1080, "1920X1080" has
    // no cross and fails, and "10x20x30" fails on the height "20x30".
    const std::size_t cross = text.find('x');
    if (cross == std::string::npos) {
        return std::nullopt;
    }
    const auto width = frameSide(text.substr(0, cross));
    const auto height = frameSide(text.substr(cross + 1));
    if (!width || !height) {
        return std::nullopt;
    }
    return std::make_pair(*width, *height);
}

bool readFrameOption(const std::vector<std::string>& arguments, std::size_t& i, RunOptions& options,
                     std::optional<std::string>* fault)
{
    const std::string& argument = arguments[i];
    if (argument == "--stretch") {
        options.stretch = true;
        return true;
    }
    const bool size = startsWithOption(argument, "--size");
    if (!size && !startsWithOption(argument, "--supersample")) {
        return false;
    }
    // One value reader serves both options; the flag picks which name the '=' form is measured
    // against.
    const OptionValue value = valueOf(argument, size ? "--size" : "--supersample", arguments, i);
    const std::string text = value.text.value_or("");
    i += value.usedNext ? 1 : 0;
    if (size) {
        options.frameSize = frameSize(text);
        if (!options.frameSize) {
            *fault = "--size needs WxH (each side 1 to " + std::to_string(LargestSide) +
                     " pixels), 1080p or 2160p, not '" + text + "'";
        }
    } else if (text.size() == 1 && text[0] >= '1' && text[0] <= '4') {
        // Exactly one character from '1' to '4' is accepted, so "04" and "10" fail on length.
        options.supersample = text[0] - '0';
    } else {
        *fault = "--supersample must be a whole number from 1 to 4, not '" + text + "'";
    }
    return true;
}

// What the frame options go with, or nullopt when they fit the rest of the line.
std::optional<std::string> frameOptionMisfit(const RunOptions& options)
{
    // Any non-empty target means a capture was asked for.
    const bool capturing = !options.recordingTarget.empty();
    // The checks run in this order, so only the first misfit found is reported.
    if (options.stretch && !options.frameSize) {
        return "--stretch only goes with --size";
    }
    // Only a value other than 1 needs --capture, so "--supersample 1" passes on its own.
    if (options.supersample != 1 && !capturing) {
        return "--supersample only goes with --capture";
    }
    // --check and --chart, which exit after their report or picture, do not count as playing in a
    // window.
    const bool liveWindow = options.windowed && !options.check && options.chartFile.empty();
    if (options.frameSize && !capturing && !liveWindow) {
        return "--size goes with --capture, or with --windowed to play in a window of that size";
    }
    return std::nullopt;
}

} // namespace

std::optional<CommandLine> parseCommandLine(const std::vector<std::string>& arguments, std::string* error)
{
    CommandLine line;
    // Only one bare argument may name the folder; this flag tells a second one from the first.
    bool directoryGiven = false;
    bool optionsEnded = false;
    bool fpsGiven = false;
    // How many arguments --new consumed: 1 for "--new=DIR", 2 for "--new DIR". It is compared with
    // the whole count at the end.
    std::size_t newArguments = 0;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // A lone "-" is not an option, so it is taken as a folder name. After "--", every argument
        // is a folder, even one that starts with '-'.
        const bool isOption = !optionsEnded && argument.size() > 1 && argument[0] == '-';
        if (!isOption) {
            if (directoryGiven) {
                return usageError(error, "only one production folder may be given, not both '" + line.directory +
                                             "' and '" + argument + "'");
            }
            line.directory = argument;
            directoryGiven = true;
        } else if (argument == "--") {
            // From here on, a later "--" is a plain argument too, and so a folder name.
            optionsEnded = true;
        } else if (argument == "--no-dialog") {
            line.options.noDialog = true;
        } else if (argument == "--windowed") {
            line.options.windowed = true;
        } else if (argument == "--no-sound") {
            line.options.noSound = true;
        } else if (argument == "--log") {
            line.options.log = true;
        } else if (argument == "--check") {
            line.options.check = true;
        } else if (argument == "--strict") {
            line.options.strict = true;
        } else if (argument == "--help" || argument == "-h") {
            line.help = true;
        } else if (argument == "--version") {
            line.version = true;
        } else if (startsWithOption(argument, "--bits")) {
            const OptionValue value = valueOf(argument, "--bits", arguments, i);
            if (!value.text) {
                return usageError(error, "--bits needs a value: 16 or 32");
            }
            if (*value.text != "16" && *value.text != "32") {
                return usageError(error, "--bits must be 16 or 32, not '" + *value.text + "'");
            }
            // Only "16" and "32" reach this line, so the choice needs just one comparison.
            line.options.bits = *value.text == "16" ? 16 : 32;
            i += value.usedNext ? 1 : 0;
        } else if (startsWithOption(argument, "--gl")) {
            const OptionValue value = valueOf(argument, "--gl", arguments, i);
            i += value.usedNext ? 1 : 0;
            // Comparing the optional with a string is false when it is empty, so a missing value
            // falls to the error with ''.
            if (value.text == "es") {
                line.glApi = platform::GLApi::Es;
            } else if (value.text == "desktop") {
                line.glApi = platform::GLApi::Desktop;
            } else {
                return usageError(error, "--gl must be es or desktop, not '" + value.text.value_or("") + "'");
            }
        } else if (startsWithOption(argument, "--capture")) {
            const OptionValue value = valueOf(argument, "--capture", arguments, i);
            if (!value.text || value.text->empty()) {
                return usageError(error, "--capture needs the folder or video file to write the frames into");
            }
            // The target is checked through isCaptureTarget before anything is stored, so a
            // refused target leaves the options untouched.
            if (!isCaptureTarget(*value.text)) {
                return usageError(error, std::string("--capture writes a folder or a ") + RecordingVideoExtensions +
                                             " file, not '" + *value.text + "'");
            }
            line.options.recordingTarget = *value.text;
            i += value.usedNext ? 1 : 0;
        } else if (startsWithOption(argument, "--fps")) {
            const OptionValue value = valueOf(argument, "--fps", arguments, i);
            const std::optional<int> fps = value.text ? framesPerSecond(*value.text) : std::nullopt;
            if (!fps) {
                return usageError(error, "--fps must be a whole number from 1 to 1000, not '" +
                                             value.text.value_or("") + "'");
            }
            line.options.recordingFps = *fps;
            fpsGiven = true;
            i += value.usedNext ? 1 : 0;
        } else if (startsWithOption(argument, "--texture-memory")) {
            const OptionValue value = valueOf(argument, "--texture-memory", arguments, i);
            // Digits only, as a demo time is read.
            const std::optional<std::uint32_t> megabytes = value.text ? milliseconds(*value.text) : std::nullopt;
            // The digit reader caps the value at 999999999 megabytes; zero is refused separately.
            if (!megabytes || *megabytes == 0) {
                return usageError(error, "--texture-memory needs a number of megabytes, not '" +
                                             value.text.value_or("") + "'");
            }
            line.options.textureMemoryMegabytes = *megabytes;
            i += value.usedNext ? 1 : 0;
        } else if (startsWithOption(argument, "--new")) {
            const OptionValue value = valueOf(argument, "--new", arguments, i);
            if (!value.text || value.text->empty()) {
                return usageError(error, "--new needs the folder to make the production in");
            }
            line.newProduction = *value.text;
            newArguments = value.usedNext ? 2 : 1;
            i += value.usedNext ? 1 : 0;
        } else if (std::optional<std::string> fault; readDemoMakerOption(arguments, i, line.options, &fault)) {
            if (fault) {
                return usageError(error, *fault);
            }
        } else if (std::optional<std::string> fault; readFrameOption(arguments, i, line.options, &fault)) {
            if (fault) {
                return usageError(error, *fault);
            }
        } else {
            // Reached by any dash argument that no branch above recognised, single-dash ones other
            // than "-h" included.
            return usageError(error, "unknown option '" + argument + "'");
        }
    }
    // The combination checks run only after the whole line is read, so options may come in any
    // order. The first check that fails is the one reported.
    if (fpsGiven && line.options.recordingTarget.empty()) {
        return usageError(error, "--fps only goes with --capture");
    }
    if (line.options.strict && !line.options.check) {
        return usageError(error, "--strict only goes with --check");
    }
    if (line.options.check && !line.options.recordingTarget.empty()) {
        return usageError(error, "--check and --capture cannot be used together");
    }
    if (!line.options.chartFile.empty() && (line.options.check || !line.options.recordingTarget.empty())) {
        return usageError(error, "--chart goes with neither --check nor --capture");
    }
    // A sync address set with --sync is refused next to each mode that reads the saved track files
    // instead.
    if (line.options.syncEditor &&
        (line.options.check || !line.options.recordingTarget.empty() || !line.options.chartFile.empty())) {
        return usageError(error, "--sync goes with a live run: --check, --capture and --chart read the track files");
    }
    if ((line.options.watch || line.options.loop) && !line.options.recordingTarget.empty()) {
        return usageError(error, "--watch and --loop do not go with --capture, which renders once");
    }
    if (const std::optional<std::string> misfit = frameOptionMisfit(line.options)) {
        return usageError(error, *misfit);
    }
    // --new must stand alone. ["--new", "demo"] has 2 arguments against newArguments 2 and passes.
    // ["--new=demo", "--log"] has 2 against 1 and fails. A second --new fails the same way, since
    // newArguments counts only the last one.
    if (!line.newProduction.empty() && arguments.size() > newArguments) {
        return usageError(error, "--new takes its folder and no other option or folder");
    }
    return line;
}

std::string usageText()
{
    // The adjacent literals join at compile time into one text. Continuation lines are indented to
    // the column where the option descriptions begin.
    return "Usage: demoplayer [options] [DIR]\n"
           "Plays the demo production in DIR (default: the current folder).\n"
           "\n"
           "  --no-dialog     skip the launch dialog and start with its choices\n"
           "  --windowed      start in a window instead of fullscreen\n"
           "  --bits 16|32    colour depth (default 32)\n"
           "  --no-sound      play the music silenced\n"
           "  --log           write the progress log log.txt\n"
           "  --check         read script.txt, check every file it names, report, and exit\n"
           "  --strict        with --check: count the script's warnings as errors\n"
           "  --capture OUT.mp4|OUT.mkv|OUT.webm|OUTDIR [--fps N]\n"
           "                  render offline, without a window or sound device, at N frames a\n"
           "                  second (default 60) into a video file: .mp4 (H.264 + AAC), .mkv\n"
           "                  (lossless FFV1 + FLAC) or .webm (VP9 + Opus), with a contact sheet\n"
           "                  beside it; or into the folder OUTDIR: frame_000000.png ...,\n"
           "                  frames.txt, audio.wav, contact_sheet.png\n"
           "  --size WxH|1080p|2160p\n"
           "                  with --capture: frames of W x H pixels (1080p: 1920x1080, 2160p:\n"
           "                  3840x2160), the demo drawn at the largest 4:3 size that fits,\n"
           "                  centred between black bars; with --windowed: a window of that size\n"
           "  --stretch       with --size: fill the whole frame, out of shape, without bars\n"
           "  --supersample N with --capture: draw N times finer (1 to 4) and reduce each\n"
           "                  N x N block to its mean, for smooth edges\n"
           "  --watch         reload the production whenever one of its files changes\n"
           "  --start-at MS   start playing or capturing at demo time MS (milliseconds)\n"
           "  --loop IN-OUT   play the span from IN to OUT milliseconds over and over\n"
           "  --chart OUT.png draw the production's timeline into OUT.png and exit\n"
           "  --sync [HOST:PORT]\n"
           "                  take the tracks' keys live from the sync editor at HOST:PORT\n"
           "                  (default 127.0.0.1:1338), connecting whenever it runs\n"
           "  --gl es|desktop draw through OpenGL ES 3.0 instead of OpenGL 3.3 (default\n"
           "                  desktop, or es where DEMOPLAYER_GL=es; es where no desktop GL is)\n"
           "  --texture-memory MB\n"
           "                  let textures and capture textures take up to MB megabytes\n"
           "                  (default: half the machine's memory)\n"
           "  --new DIR       write a small production that plays into the new folder DIR\n"
           "  --help          show this text\n"
           "  --version       show the version\n"
           "\n"
           "Keys while playing: F1 fullscreen on/off, F3/F4 volume down/up, F8 pause,\n"
           "F5 resume, F6 restart, Escape quit; F2 overlay, F9 reload, Left/Right 1 s,\n"
           "Page Up/Page Down 10 s, Home start, , and . one frame while paused,\n"
           "[ and ] loop in/out, Backspace clear the loop; with a bpm, Up/Down one beat,\n"
           "- and = one bar.\n"
           "Exit codes: 0 played to the end or quit, 1 start-up failure, 2 usage error.\n";
}
