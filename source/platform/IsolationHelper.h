#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace platform {

struct IsolatedTask;

// Forks a small helper that forks the children from then on. Call it first thing, while the
// process is small and has one thread: a fork copies the page tables of the whole process and
// leaves each of its pages to be copied or taken back at its next write, which a player with
// its pictures and GL driver loaded pays for in the frames around a reload. A helper that is not
// there when a task comes (never started, ended, or gone) is started anew from the program's file,
// never forked from a process that runs threads.
void startIsolationHelper();
// Ends the helper; the next task starts a new one.
void stopIsolationHelper();
bool isolationHelperRunning();

// runIsolated: the task run in a child of the helper. A helper that fails to take a task or
// stops answering is ended; one that could not take it is replaced for one more try.
bool runInIsolationHelper(const IsolatedTask& task, std::size_t outputLimit, std::vector<char>& output,
                          std::string& error, const char* tooLongReason, int cpuSeconds);

} // namespace platform
