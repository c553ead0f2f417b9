#pragma once

#include <stdexcept>
#include <string>

// The one error of the script subsystem; its text begins "Line %d: ".
class ScriptError : public std::runtime_error {
public:
    ScriptError(int line, const std::string& message);
    int line;
};
