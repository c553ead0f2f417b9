// Work run in a child process: its output comes back whole, and a failure or a crash there comes
// back as a reason while this process carries on; forked by the helper forked at the start or by
// one started from the program's file when the first task came.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/IsolatedRun.h"
#include "platform/IsolationHelper.h"

namespace {

using Bytes = std::span<const std::uint8_t>;

bool writeText(int out, const std::string& text)
{
    return platform::writeAll(out, text.data(), text.size());
}

// More than a pipe holds at once.
const std::string& largeText()
{
    static const std::string text(200000, 'p');
    return text;
}

bool writeLarge(Bytes, int, int out, std::string&) { return writeText(out, largeText()); }
bool writeNothing(Bytes, int, int, std::string&) { return true; }
bool failWithReason(Bytes, int, int, std::string& error)
{
    error = "bad setup header";
    return false;
}
[[noreturn]] bool crash(Bytes, int, int, std::string&) { std::abort(); }
bool throwOutOfRange(Bytes, int, int, std::string&) { throw std::out_of_range("out of range"); }
// The input back, each byte plus the argument.
bool echoShifted(Bytes input, int argument, int out, std::string&)
{
    std::string shifted(input.begin(), input.end());
    for (char& c : shifted) {
        c = static_cast<char>(c + argument);
    }
    return writeText(out, shifted);
}
bool writeParent(Bytes, int, int out, std::string&) { return writeText(out, std::to_string(::getppid())); }
bool writeNiceness(Bytes, int, int out, std::string&)
{
    return writeText(out, std::to_string(::getpriority(PRIO_PROCESS, 0)));
}

class ChildProcess : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        if (GetParam()) {
            platform::startIsolationHelper();
            ASSERT_TRUE(platform::isolationHelperRunning());
        }
    }
    void TearDown() override { platform::stopIsolationHelper(); }
};

TEST_P(ChildProcess, HandsBackOutputOrWhyThereIsNone)
{
    std::vector<std::uint8_t> input(300000);
    std::string shifted;
    for (std::size_t i = 0; i < input.size(); ++i) {
        input[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
        shifted.push_back(static_cast<char>(input[i] + 3));
    }
    const struct {
        const char* name;
        platform::IsolatedTask task;
        std::size_t limit;
        bool succeeds;
        std::string output;
        std::string error;
    } cases[] = {
        {"output larger than the pipe", {writeLarge, {}, 0}, 1 << 20, true, largeText(), ""},
        {"input larger than the pipe, and the argument", {echoShifted, input, 3}, 1 << 20, true, shifted, ""},
        {"nothing written", {writeNothing, {}, 0}, 16, true, "", ""},
        {"the work's own reason", {failWithReason, {}, 0}, 16, false, "", "bad setup header"},
        {"a crash", {crash, {}, 0}, 16, false, "", "the decoder crashed (Aborted)"},
        {"an exception", {throwOutOfRange, {}, 0}, 16, false, "", "out of range"},
        {"more than the limit", {writeLarge, {}, 0}, 1000, false, "", "too long"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<char> output;
        std::string error;
        EXPECT_EQ(platform::runIsolated(c.task, c.limit, output, error, "too long"), c.succeeds);
        EXPECT_EQ(error, c.error);
        if (c.succeeds) {
            EXPECT_EQ(std::string(output.begin(), output.end()), c.output);
        }
    }
}

// The child is the helper's, never this process's: this process runs threads and is never forked.
TEST_P(ChildProcess, ForksOnlyFromTheHelper)
{
    std::vector<char> output;
    std::string error;
    ASSERT_TRUE(platform::runIsolated({writeParent, {}, 0}, 64, output, error, "too long")) << error;
    EXPECT_NE(std::string(output.begin(), output.end()), std::to_string(::getpid()));
    EXPECT_TRUE(platform::isolationHelperRunning());
}

// A thread that lowered its priority (a reload's) gets children as low as itself.
TEST_P(ChildProcess, RunsAtTheAskingThreadsPriority)
{
    std::vector<char> output;
    std::string error;
    bool ran = false;
    std::thread lowered([&] {
        ASSERT_EQ(::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 7), 0);
        ran = platform::runIsolated({writeNiceness, {}, 0}, 64, output, error, "too long");
    });
    lowered.join();
    ASSERT_TRUE(ran) << error;
    EXPECT_EQ(std::string(output.begin(), output.end()), "7");
}

INSTANTIATE_TEST_SUITE_P(HelperForkedOrStartedOnDemand, ChildProcess, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Forked" : "StartedOnDemand"; });

std::string firstArgumentOf(pid_t process)
{
    std::string argument;
    std::getline(std::ifstream("/proc/" + std::to_string(process) + "/cmdline"), argument, '\0');
    return argument;
}

// A helper killed from outside: the next task starts a new one from the program's file, not a
// fork of this process, and still comes back.
TEST(IsolationHelper, GoneHelperIsStartedAgainFromTheProgramFile)
{
    platform::startIsolationHelper();
    ASSERT_TRUE(platform::isolationHelperRunning());
    std::vector<char> output;
    std::string error;
    ASSERT_TRUE(platform::runIsolated({writeParent, {}, 0}, 64, output, error, "too long")) << error;
    const pid_t helper = std::stoi(std::string(output.begin(), output.end()));
    ASSERT_NE(helper, ::getpid());
    ASSERT_EQ(::kill(helper, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(helper, &status, 0), helper);

    output.clear();
    EXPECT_TRUE(platform::runIsolated({writeParent, {}, 0}, 64, output, error, "too long")) << error;
    const pid_t restarted = std::stoi(std::string(output.begin(), output.end()));
    EXPECT_NE(restarted, ::getpid());
    EXPECT_NE(restarted, helper);
    EXPECT_TRUE(platform::isolationHelperRunning());
    EXPECT_EQ(firstArgumentOf(restarted), "demoplayer-isolation-helper");
    platform::stopIsolationHelper();
}

} // namespace
