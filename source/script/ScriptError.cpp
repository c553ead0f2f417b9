#include "script/ScriptError.h"

ScriptError::ScriptError(int line, const std::string& message)
    : std::runtime_error("Line " + std::to_string(line) + ": " + message), line(line)
{
}
