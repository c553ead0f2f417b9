/*
 * Keeps a per-thread stack of QuietMessages: each constructor pushes itself, remembering the one
 * it hides, and its destructor restores that one, so they must end in reverse order. noteMessage
 * always writes to stderr, then lets the innermost keep its first message.
 */
#include "platform/MessageBox.h"

#include <cstdio>

namespace platform {

namespace {

void writeLine(const std::string& caption, const std::string& text)
{
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    std::fflush(stderr);
}

thread_local QuietMessages* quiet = nullptr;

} // namespace

QuietMessages::QuietMessages() : outer(quiet)
{
    quiet = this;
}

QuietMessages::~QuietMessages()
{
    quiet = outer;
}

void QuietMessages::keep(const std::string& caption, const std::string& text)
{
    if (firstMessage.empty()) {
        firstMessage = caption + ": " + text;
    }
}

bool noteMessage(const std::string& caption, const std::string& text)
{
    writeLine(caption, text);
    if (quiet == nullptr) {
        return false;
    }
    quiet->keep(caption, text);
    return true;
}

} // namespace platform
