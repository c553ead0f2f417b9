#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/ProductionFiles.h"
#include "support/RunProgram.h"
#include "support/TempDirectory.h"

// Last: Xlib defines short macro names (None, Bool, Status).
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace fs = std::filesystem;

namespace {

// A private X server for as long as the test runs. Displays are tried from a number of this
// process's own, so that tests running side by side do not meet.
class VirtualDisplay {
public:
    VirtualDisplay()
    {
        const int base = 100 + static_cast<int>(::getpid() % 500);
        for (int display = base; display < base + 20 && name.empty(); ++display) {
            tryDisplay(display);
        }
    }

    ~VirtualDisplay() { stop(); }

    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    std::string name; // empty when no server could start

private:
    // The server writes the display's number once it accepts clients, and exits when the
    // display is taken.
    void tryDisplay(int display)
    {
        int ends[2];
        if (::pipe(ends) != 0) {
            return;
        }
        server = ::fork();
        if (server == 0) {
            ::close(ends[0]);
            const int quiet = ::open("/dev/null", O_WRONLY);
            ::dup2(quiet, STDERR_FILENO);
            const std::string number = ":" + std::to_string(display);
            const std::string fd = std::to_string(ends[1]);
            ::execl("/usr/bin/Xvfb", "Xvfb", number.c_str(), "-displayfd", fd.c_str(), "-screen", "0",
                    "1024x768x24", "-nolisten", "tcp", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(ends[1]);
        if (readLine(ends[0]) == std::to_string(display)) {
            name = ":";
            name += std::to_string(display);
        } else {
            stop();
        }
        ::close(ends[0]);
    }

    // Up to the line's end: the server writes the number and the line feed apart, and fails
    // if the pipe is gone before the second write.
    static std::string readLine(int fd)
    {
        std::string line;
        pollfd ready{fd, POLLIN, 0};
        char c = 0;
        while (::poll(&ready, 1, 20000) == 1 && ::read(fd, &c, 1) == 1 && c != '\n') {
            line += c;
        }
        return line;
    }

    void stop()
    {
        if (server > 0) {
            ::kill(server, SIGTERM);
            ::waitpid(server, nullptr, 0);
            server = -1;
        }
    }

    pid_t server = -1;
};

ProgramResult xdotool(const std::string& display, std::vector<std::string> arguments)
{
    ProgramRun run;
    run.program = "/usr/bin/xdotool";
    run.arguments = std::move(arguments);
    run.environment = {{"DISPLAY", display}};
    run.timeout = std::chrono::seconds(30);
    return runProgram(run);
}

// What the dialog's window shows, one 0xRRGGBB value per pixel, row by row.
struct Screenshot {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    bool operator==(const Screenshot&) const = default;
};

Screenshot capture(const std::string& display, const std::string& window)
{
    Screenshot shot;
    Display* connection = XOpenDisplay(display.c_str());
    if (connection == nullptr) {
        return shot;
    }
    const Window id = std::stoul(window);
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(connection, id, &attributes) != 0 && attributes.map_state == IsViewable) {
        if (XImage* image = XGetImage(connection, id, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap)) {
            shot.width = attributes.width;
            shot.height = attributes.height;
            for (int y = 0; y < shot.height; ++y) {
                for (int x = 0; x < shot.width; ++x) {
                    shot.pixels.push_back(XGetPixel(image, x, y) & 0xFFFFFF);
                }
            }
            XDestroyImage(image);
        }
    }
    XCloseDisplay(connection);
    return shot;
}

// The window once it has finished drawing: two captures a moment apart that agree.
Screenshot settledCapture(const std::string& display, const std::string& window)
{
    Screenshot previous;
    for (int attempt = 0; attempt < 50; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        Screenshot shot = capture(display, window);
        if (!shot.pixels.empty() && shot == previous) {
            return shot;
        }
        previous = std::move(shot);
    }
    return {};
}

std::uint32_t mostCommonColour(const Screenshot& shot)
{
    std::map<std::uint32_t, int> counts;
    for (std::uint32_t pixel : shot.pixels) {
        ++counts[pixel];
    }
    return std::max_element(counts.begin(), counts.end(),
                            [](const auto& a, const auto& b) { return a.second < b.second; })
        ->first;
}

// An unbroken vertical line of one colour.
struct VerticalLine {
    int x;
    int top;
    int bottom;
    std::uint32_t colour;
};

std::vector<VerticalLine> verticalLines(const Screenshot& shot, std::uint32_t background, int minimumLength)
{
    std::vector<VerticalLine> lines;
    for (int x = 0; x < shot.width; ++x) {
        int top = 0;
        for (int y = 1; y <= shot.height; ++y) {
            if (y < shot.height && shot.at(x, y) == shot.at(x, top)) {
                continue;
            }
            if (shot.at(x, top) != background && y - top >= minimumLength) {
                lines.push_back({x, top, y - 1, shot.at(x, top)});
            }
            top = y;
        }
    }
    return lines;
}

struct Frame {
    int left;
    int right;
    int top;
    int bottom;
};

bool mostlyBackground(const Screenshot& shot, const Frame& frame, std::uint32_t background)
{
    int plain = 0, all = 0;
    for (int y = frame.top + 1; y < frame.bottom; ++y) {
        for (int x = frame.left + 1; x < frame.right; ++x) {
            plain += shot.at(x, y) == background ? 1 : 0;
            ++all;
        }
    }
    return plain * 10 >= all * 7;
}

bool rowIs(const Screenshot& shot, int y, int left, int right, std::uint32_t colour)
{
    for (int x = left; x <= right; ++x) {
        if (shot.at(x, y) != colour) {
            return false;
        }
    }
    return true;
}

// A group's frame as drawn: two sides of one colour joined by a whole bottom line around an
// inside that is mostly the window's background (which tells it from a button or the
// picture). The group's title breaks the top line and may cover the top of the left side, by
// no more than its own height. Text that runs over a side breaks that side, and the frame is
// no longer found.
std::vector<Frame> groupFrames(const Screenshot& shot, std::uint32_t background)
{
    const std::vector<VerticalLine> lines = verticalLines(shot, background, 30);
    std::vector<Frame> frames;
    for (const VerticalLine& left : lines) {
        for (const VerticalLine& right : lines) {
            const int titleCover = left.top - right.top;
            if (right.x - left.x >= 30 && right.colour == left.colour && titleCover >= 0 && titleCover <= 12 &&
                right.bottom == left.bottom && rowIs(shot, left.bottom, left.x, right.x, left.colour)) {
                const Frame frame{left.x, right.x, left.top, left.bottom};
                if (mostlyBackground(shot, frame, background)) {
                    frames.push_back(frame);
                }
                break;
            }
        }
    }
    return frames;
}

// Nothing is drawn right against a side of the frame: a label that reaches it touches or crosses it.
bool sidesAreClear(const Screenshot& shot, const Frame& frame, std::uint32_t background)
{
    for (int y = frame.top + 2; y < frame.bottom - 1; ++y) {
        if (shot.at(frame.left + 1, y) != background || shot.at(frame.right - 1, y) != background) {
            return false;
        }
    }
    return true;
}

struct Launch {
    VirtualDisplay display;
    TempDirectory folder;
    fs::path production;
    ProgramResult played;
    std::thread playing;
    std::string window;

    Launch()
    {
        if (display.name.empty()) {
            return;
        }
        production = folder / "tiny";
        makeProduction("tiny", production);
        ProgramRun player = headlessDemoplayer({"--windowed", "--no-sound", production.string()});
        player.environment["DISPLAY"] = display.name;
        playing = std::thread([this, player] { played = runProgram(player); });
        const ProgramResult found =
            xdotool(display.name, {"search", "--sync", "--onlyvisible", "--name", "^Quillmark - Tessellune$"});
        window = found.out.substr(0, found.out.find('\n'));
    }

    // Keys go to the dialog as a user types them; the server has no window manager to give it the focus.
    void type(const std::vector<std::string>& keys) const
    {
        if (window.empty()) {
            return;
        }
        xdotool(display.name, {"windowfocus", "--sync", window});
        for (const std::string& key : keys) {
            xdotool(display.name, {"key", key});
        }
    }

    void waitForExit()
    {
        if (playing.joinable()) {
            playing.join();
        }
    }

    ~Launch() { waitForExit(); }
};

// The player started on a private display, its dialog showing.
class LaunchedDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!fs::exists("/usr/bin/Xvfb") || !fs::exists("/usr/bin/xdotool")) {
            GTEST_SKIP() << "needs Xvfb and xdotool";
        }
        launch = std::make_unique<Launch>();
        ASSERT_FALSE(launch->display.name.empty()) << "Xvfb did not start";
        ASSERT_FALSE(launch->window.empty()) << "the dialog did not show";
    }

    std::unique_ptr<Launch> launch;
};

struct DialogCase {
    const char* name;
    std::vector<std::string> keys; // mnemonics as a user presses them
    bool played; // the demo ran to its end and wrote the log asked for in the dialog
};

std::ostream& operator<<(std::ostream& out, const DialogCase& item)
{
    return out << item.name;
}

class LaunchDialogEndToEnd : public LaunchedDialog, public ::testing::WithParamInterface<DialogCase> {};

// The real dialog on a private X server, used as a user would; both ways out exit with 0.
TEST_P(LaunchDialogEndToEnd, EndsAsChosen)
{
    launch->type(GetParam().keys);
    launch->waitForExit();

    EXPECT_FALSE(launch->played.timedOut);
    EXPECT_EQ(launch->played.exitCode, 0) << launch->played.err;
    // Only the dialog's "Activate log" can have asked for the log.
    ASSERT_EQ(fs::exists(launch->production / "log.txt"), GetParam().played);
    if (GetParam().played) {
        const std::string log = readFileText(launch->production / "log.txt");
        EXPECT_EQ(log.rfind("Starting log file\n\n", 0), 0u) << log;
        EXPECT_NE(log.find("Demo finished."), std::string::npos) << log;
    }
}

INSTANTIATE_TEST_SUITE_P(LaunchDialog, LaunchDialogEndToEnd,
                         ::testing::Values(DialogCase{"StartWithLog", {"alt+l", "alt+s"}, true},
                                           // Focus starts on Fullscreen; the groups follow row by row.
                                           DialogCase{"LogReachedByTab", {"Tab", "Tab", "space", "alt+s"}, true},
                                           DialogCase{"QuitAfterTickingLog", {"alt+l", "alt+q"}, false}),
                         [](const ::testing::TestParamInfo<DialogCase>& info) { return std::string(info.param.name); });

// At the display's own font every label stays inside its group: all four frames are drawn
// whole, with nothing against their sides.
using LaunchDialogLook = LaunchedDialog;

TEST_F(LaunchDialogLook, LabelsStayInsideTheirFrames)
{
    const Screenshot shot = settledCapture(launch->display.name, launch->window);
    launch->type({"Escape"});
    ASSERT_FALSE(shot.pixels.empty()) << "the dialog was not drawn";

    const std::uint32_t background = mostCommonColour(shot);
    const std::vector<Frame> frames = groupFrames(shot, background);
    EXPECT_EQ(frames.size(), 4u) << "a label breaks a group's frame";
    for (const Frame& frame : frames) {
        EXPECT_TRUE(sidesAreClear(shot, frame, background))
            << "something touches the frame at x " << frame.left << " to " << frame.right << ", y " << frame.top
            << " to " << frame.bottom;
    }
    launch->waitForExit();
    EXPECT_EQ(launch->played.exitCode, 0) << launch->played.err;
}

} // namespace
