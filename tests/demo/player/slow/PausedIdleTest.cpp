#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "media/GLWindow.h"
#include "platform/WindowEvents.h"
#include "support/LoadedProduction.h"

namespace {

// CPU time this process used so far, all threads, in seconds (utime + stime of /proc/self/stat).
double processCpuSeconds()
{
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The fields after the command's closing parenthesis; utime and stime are the 12th and 13th.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    for (int skip = 0; skip < 11; ++skip) {
        fields >> field;
    }
    long long user = 0;
    long long system = 0;
    fields >> user >> system;
    return static_cast<double>(user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

void postKey(int key)
{
    platform::postEvent({platform::EventKind::KeyDown, key});
    platform::postEvent({platform::EventKind::KeyUp, key});
}

// A live run with --watch paused by F8 waits for events instead of spinning: CPU time, not
// wall time, is measured, so a busy machine does not make it fail.
TEST(PausedIdle, APausedRunUsesUnderTwoPercentOfACore)
{
    RunOptions options = LoadedProduction::headlessOptions();
    options.watch = true;
    LoadedProduction production("workbench", options);
    DemoSystem& demo = *production.demo;
    ASSERT_TRUE(demo.init());
    double used = 0.0;
    double span = 0.0;
    std::thread keys([&] {
        postKey(VirtualKey::F8);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const double cpuBefore = processCpuSeconds();
        const auto began = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(3));
        used = processCpuSeconds() - cpuBefore;
        span = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        postKey(VirtualKey::Escape);
    });
    const int result = demo.run();
    keys.join();
    demo.shutdown();
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(demo.isPaused());
    EXPECT_LT(used, 0.02 * span) << used << " s of CPU in " << span << " s paused";
}

} // namespace
