/*
 * Builds the text "Line N: message", with detail on a second line only when it is non-empty, and
 * keeps the line apart.
 */
#include "script/ScriptError.h"

namespace {

std::string fullText(int line, const std::string& message, const std::string& detail)
{
    std::string text = "Line " + std::to_string(line) + ": " + message;
    if (!detail.empty()) {
        text += "\n" + detail;
    }
    return text;
}

} // namespace

ScriptError::ScriptError(int line, const std::string& message, const std::string& detail)
    : std::runtime_error(fullText(line, message, detail)), line(line)
{
}
