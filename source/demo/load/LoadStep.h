#pragma once

#include <new>
#include <stdexcept>
#include <string>

// Runs one step of a load. An allocation that fails in it ends the step, not the program:
// report gets "Out of memory while loading WHAT" and the step counts as failed.
template <typename Step, typename Report>
bool runLoadStep(const std::string& what, Step&& step, Report&& report)
{
    try {
        return step();
    } catch (const std::bad_alloc&) {
        report("Out of memory while loading " + what);
    } catch (const std::length_error&) {
        report("Out of memory while loading " + what);
    }
    return false;
}
