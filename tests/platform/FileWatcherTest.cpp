/*
 * Checks that FileWatcher reports only the watched names whose files were written, created or
 * replaced by rename. It reports each change once, under the exact spelling passed to watch(),
 * whether that spelling is relative, contains "..", uses backslashes, or names a file that does
 * not exist yet. Each case sets up a fresh folder, watches four names, makes one change, then
 * polls the watcher.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/FileWatcher.h"
#include "support/TempDirectory.h"

namespace {

namespace fs = std::filesystem;

void writeFile(const fs::path& path, const std::string& text)
{
    writeFileText(path, text);
}

// What the watcher reports within half a second of the change, polled as a frame loop would.
std::vector<std::string> noticedWithinHalfASecond(platform::FileWatcher& watcher)
{
    // A change not reported within 500 ms makes the test fail.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    std::vector<std::string> changed;
    // Polling stops at the first non-empty report; an empty result means nothing was reported
    // before the deadline.
    while (changed.empty() && std::chrono::steady_clock::now() < deadline) {
        changed = watcher.changed();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return changed;
}

struct ChangeCase {
    const char* label;
    std::function<void(const fs::path& folder)> change;
    std::vector<std::string> noticed;
};

// Lets gtest print a case by its label.
void PrintTo(const ChangeCase& change, std::ostream* out)
{
    *out << change.label;
}

// Each expected report is the name as given to watch(): the created tune comes back as
// "./data/../data/tune.ogg" and the floor with its backslashes.
const ChangeCase changeCases[] = {
    {"saved_in_place", [](const fs::path& folder) { writeFile(folder / "script.txt", "changed"); }, {"script.txt"}},
    {"written_then_renamed",
     [](const fs::path& folder) {
         // The watched file is replaced by renaming a new file over it instead of being written in
         // place.
         writeFile(folder / "data/graphics/.wall.png.swp", "new pixels");
         fs::rename(folder / "data/graphics/.wall.png.swp", folder / "data/graphics/wall.png");
     },
     {"data/graphics/wall.png"}},
    {"appears", [](const fs::path& folder) { writeFile(folder / "data/tune.ogg", "now here"); }, {"./data/../data/tune.ogg"}},
    {"written_twice_told_once",
     [](const fs::path& folder) {
         // Two writes in a row must be reported only once.
         writeFile(folder / "script.txt", "one");
         writeFile(folder / "script.txt", "two");
     },
     {"script.txt"}},
    {"named_with_backslashes", [](const fs::path& folder) { writeFile(folder / "data/graphics/floor.png", "new"); },
     {"data\\graphics\\floor.png"}},
    {"other_file_in_a_watched_folder", [](const fs::path& folder) { writeFile(folder / "notes.txt", "x"); }, {}},
    {"read_only", [](const fs::path& folder) { std::ifstream(folder / "script.txt").get(); }, {}},
};

class FileWatcherTest : public testing::TestWithParam<ChangeCase> {};

TEST_P(FileWatcherTest, NoticesWritesToWatchedFilesOnly)
{
    const ChangeCase& change = GetParam();
    TempDirectory folder;
    fs::create_directories(folder.path() / "data/graphics");
    writeFile(folder.path() / "script.txt", "original");
    writeFile(folder.path() / "data/graphics/wall.png", "old pixels");
    // The relative names passed to watch() are resolved inside the temporary folder.
    WorkingDirectory inside(folder.path());

    platform::FileWatcher watcher;
    std::string error;
    ASSERT_TRUE(watcher.ready(error)) << error;
    // The tune is named but missing, through another spelling of the folder the wall is in; the
    // floor is named as a script written on Windows names it.
    watcher.watch({"script.txt", "data/graphics/wall.png", "./data/../data/tune.ogg", "data\\graphics\\floor.png"});
    // The change comes after watch(), so it is the only event that can be reported.
    change.change(folder.path());
    EXPECT_EQ(noticedWithinHalfASecond(watcher), change.noticed);
    // A second poll must be empty, so no change is reported twice.
    EXPECT_TRUE(watcher.changed().empty()) << "told twice";
}

INSTANTIATE_TEST_SUITE_P(Changes, FileWatcherTest, testing::ValuesIn(changeCases),
                         [](const auto& info) { return std::string(info.param.label); });

} // namespace
