#pragma once

#include <string>

class DemoSystem;

// Parses script and builds what it declares into demo, as a load does; "" when it parses, else
// the error's first line. After an error, what was read before it is built too, so that tests see
// what a failing script kept.
std::string buildScript(const std::string& script, DemoSystem& demo);
