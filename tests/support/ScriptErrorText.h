#pragma once

#include <string>

// A script error's text is the message on its first line and what is wrong there on a second.
inline std::string firstLine(const std::string& text)
{
    return text.substr(0, text.find('\n'));
}

// "" when there is no second line.
inline std::string secondLine(const std::string& text)
{
    const std::size_t lineFeed = text.find('\n');
    return lineFeed == std::string::npos ? "" : text.substr(lineFeed + 1);
}
