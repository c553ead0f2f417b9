#pragma once

#include <cstdint>

// The one generator every effect draws from, never seeded, so that the same production
// gives the same pictures on every run.
class Random {
public:
    static Random& instance();

    // state = state * 214013 + 2531011; returns bits 16 to 30 (0..32767).
    int next()
    {
        state = state * 214013u + 2531011u;
        return static_cast<int>((state >> 16) & 0x7fff);
    }

    // Back to the start-up state; for tests and offline captures.
    void reset() { state = 1; }

private:
    std::uint32_t state = 1;
};

inline int demoRandom() { return Random::instance().next(); }
