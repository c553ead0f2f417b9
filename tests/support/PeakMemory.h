#pragma once

#include <functional>

// How far the process's peak resident memory and peak address space rose while `work` ran, in
// kB. It runs in a child of its own, so that nothing of this process's past counts; -1 each when
// the child could not say. A header-sized allocation shows in the address space even where its
// pages are never touched.
struct MemoryGrowth {
    long residentKilobytes = -1;
    long addressSpaceKilobytes = -1;
};

MemoryGrowth peakGrowth(const std::function<void()>& work);
