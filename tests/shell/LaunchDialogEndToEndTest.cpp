#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>

#include "support/ProductionFiles.h"
#include "support/RunProgram.h"
#include "support/TempDirectory.h"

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
            name = ":" + std::to_string(display);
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

// A point inside a control of the dialog, in the dialog's own pixels.
struct Point {
    const char* x;
    const char* y;
};
constexpr Point LogCheckBox{"172", "114"};
constexpr Point StartButton{"202", "166"};
constexpr Point QuitButton{"322", "166"};

struct DialogCase {
    const char* name;
    std::vector<Point> clicks;
    bool played; // the demo ran to its end and wrote the log asked for in the dialog
};

std::ostream& operator<<(std::ostream& out, const DialogCase& item)
{
    return out << item.name;
}

class LaunchDialogEndToEnd : public ::testing::TestWithParam<DialogCase> {};

// The real dialog on a private X server, clicked as a user would; both ways out exit with 0.
TEST_P(LaunchDialogEndToEnd, EndsAsClicked)
{
    if (!fs::exists("/usr/bin/Xvfb") || !fs::exists("/usr/bin/xdotool")) {
        GTEST_SKIP() << "needs Xvfb and xdotool";
    }
    VirtualDisplay display;
    ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
    TempDirectory folder;
    const fs::path production = folder / "tiny";
    makeProduction("tiny", production);

    ProgramRun player = headlessDemoplayer({"--windowed", "--no-sound", production.string()});
    player.environment["DISPLAY"] = display.name;
    ProgramResult played;
    std::thread playing([&] { played = runProgram(player); });

    const ProgramResult found =
        xdotool(display.name, {"search", "--sync", "--onlyvisible", "--name", "^Quillmark - Tessellune$"});
    const std::string window = found.out.substr(0, found.out.find('\n'));
    EXPECT_FALSE(window.empty()) << found.err;
    for (const Point& point : GetParam().clicks) {
        if (!window.empty()) {
            xdotool(display.name, {"mousemove", "--window", window, point.x, point.y, "click", "1"});
        }
    }
    playing.join();

    EXPECT_FALSE(played.timedOut);
    EXPECT_EQ(played.exitCode, 0) << played.err;
    // Only the dialog's "Activate log" can have asked for the log.
    ASSERT_EQ(fs::exists(production / "log.txt"), GetParam().played);
    if (GetParam().played) {
        const std::string log = readFileText(production / "log.txt");
        EXPECT_EQ(log.rfind("Starting log file\n\n", 0), 0u) << log;
        EXPECT_NE(log.find("Demo finished."), std::string::npos) << log;
    }
}

INSTANTIATE_TEST_SUITE_P(LaunchDialog, LaunchDialogEndToEnd,
                         ::testing::Values(DialogCase{"StartWithLog", {LogCheckBox, StartButton}, true},
                                           DialogCase{"QuitAfterTickingLog", {LogCheckBox, QuitButton}, false}),
                         [](const ::testing::TestParamInfo<DialogCase>& info) { return std::string(info.param.name); });

} // namespace
