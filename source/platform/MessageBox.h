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

// Writes "CAPTION: text" on stderr; true when a QuietMessages on this thread kept the message,
// which then shows nowhere else. Each way of showing messages calls it first.
bool noteMessage(const std::string& caption, const std::string& text);

// While one exists on this thread, messages only go to stderr (questions answer Yes) and the
// first one is kept, for work that must never stop on a message box, such as a live reload.
class QuietMessages {
public:
    QuietMessages();
    ~QuietMessages();
    QuietMessages(const QuietMessages&) = delete;
    QuietMessages& operator=(const QuietMessages&) = delete;

    // "CAPTION: text" of the first message shown meanwhile; empty when none was.
    const std::string& first() const { return firstMessage; }

private:
    friend bool noteMessage(const std::string&, const std::string&);
    void keep(const std::string& caption, const std::string& text);

    QuietMessages* outer;
    std::string firstMessage;
};

} // namespace platform
