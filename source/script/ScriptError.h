#pragma once

#include <stdexcept>
#include <string>

// The one error of the script subsystem; its text begins "Line %d: ". The first line is the
// message; a second line, when there is one, says what is wrong there.
class ScriptError : public std::runtime_error {
public:
    ScriptError(int line, const std::string& message, const std::string& detail = "");
    int line;
};
