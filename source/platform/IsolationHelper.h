#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct IsolatedTask;

// Forks a small helper that forks the children from then on. Call it first thing, while the
// process is small and has one thread: a fork copies the page tables of the whole process and
// leaves each of its pages to be copied or taken back at its next write, which a player with
// its pictures and GL driver loaded pays for in the frames around a reload. Without the helper
// (not started, or gone), the process forks the children itself.
void startIsolationHelper();
// Ends the helper; later tasks fork from this process.
void stopIsolationHelper();
bool isolationHelperRunning();

// runIsolated through the helper: its result, or nullopt when no helper could take the task and
// this process has to fork the child itself. A helper that fails to take a task or stops
// answering is ended.
std::optional<bool> runInIsolationHelper(const IsolatedTask& task, std::size_t outputLimit, std::vector<char>& output,
                                         std::string& error, const char* tooLongReason, int cpuSeconds);

} // namespace platform
