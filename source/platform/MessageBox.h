#pragma once

#include <string>

namespace platform {

enum class MessageIcon { Exclamation, Stop, Information };

// Tells the user: one line "CAPTION: text" on stderr every time, and a message box when a
// display can show one.
void showMessage(const std::string& caption, const std::string& text, MessageIcon icon);

// Asks a Yes/No question the same way. Without a display nobody can answer: the result is
// Yes, so the program carries on.
bool askYesNo(const std::string& caption, const std::string& text, MessageIcon icon);

} // namespace platform
