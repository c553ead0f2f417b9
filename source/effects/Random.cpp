/*
 * Returns a function-local static, made on first call and shared by every caller.
 */
#include "effects/Random.h"

Random& Random::instance()
{
    static Random generator;
    return generator;
}
