#pragma once

#include <cstdint>

// The player's generator written out again, so that the tests compute what the effects should
// have drawn without asking the code under test.
class ExpectedRandom {
public:
    int next()
    {
        state = state * 214013u + 2531011u;
        return static_cast<int>((state >> 16) & 0x7fff);
    }

private:
    std::uint32_t state = 1;
};
