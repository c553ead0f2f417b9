#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct ProgramResult {
    int exitCode = -1;  // -1 when it did not exit by itself
    bool timedOut = false;
    std::string out;
    std::string err;
};

struct ProgramRun {
    std::filesystem::path program;
    std::vector<std::string> arguments;
    std::filesystem::path workingDirectory; // empty: the test's own
    // Changes to the test's environment: a value sets the variable, nullopt removes it.
    std::map<std::string, std::optional<std::string>> environment;
    std::chrono::seconds timeout{60};
    // Once stderr shows this text, the program gets `signal` (once); empty: never.
    std::string signalWhenErrShows;
    int signal = 0;
};

// Runs a program to its end, collecting what it prints; one that outlives its timeout is killed.
// Throws when the test is labelled unit: CTest sets DEMOPLAYER_IN_PROCESS_ONLY_VARIABLE for those
// (tests/CMakeLists.txt), which run in-process only.
ProgramResult runProgram(const ProgramRun& run);

// The demoplayer of this build, run headless: no display to connect to.
ProgramRun headlessDemoplayer(std::vector<std::string> arguments);

// What one of the program's modes (checkProduction, recordProduction, ...) returns and prints
// when called here, headless, in `folder`, as main calls it once it has entered the production.
ProgramResult runInProcess(const std::filesystem::path& folder, const std::function<int()>& mode);
