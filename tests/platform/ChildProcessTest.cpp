// Work run in a child process: its output comes back whole, and a failure or a crash there comes
// back as a reason while this process carries on.
#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/ChildProcess.h"

namespace {

using Work = std::function<bool(int out, std::string& error)>;

bool writeText(int out, const std::string& text)
{
    return ::write(out, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

TEST(ChildProcess, HandsBackOutputOrWhyThereIsNone)
{
    const std::string large(200000, 'p'); // more than a pipe holds at once
    const struct {
        const char* name;
        Work work;
        std::size_t limit;
        bool succeeds;
        std::string output;
        std::string error;
    } cases[] = {
        {"output larger than the pipe", [&](int out, std::string&) { return writeText(out, large); }, 1 << 20, true,
         large, ""},
        {"nothing written", [](int, std::string&) { return true; }, 16, true, "", ""},
        {"the work's own reason", [](int, std::string& error) { error = "bad setup header"; return false; }, 16,
         false, "", "bad setup header"},
        {"a crash", [](int, std::string&) -> bool { std::abort(); }, 16, false, "", "the decoder crashed (Aborted)"},
        {"an exception", [](int, std::string&) -> bool { throw std::runtime_error("out of range"); }, 16, false, "",
         "out of range"},
        {"more than the limit", [&](int out, std::string&) { return writeText(out, large); }, 1000, false, "",
         "too long"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<char> output;
        std::string error;
        EXPECT_EQ(platform::runIsolated(c.work, c.limit, output, error, "too long"), c.succeeds);
        EXPECT_EQ(error, c.error);
        if (c.succeeds) {
            EXPECT_EQ(std::string(output.begin(), output.end()), c.output);
        }
    }
}

} // namespace
