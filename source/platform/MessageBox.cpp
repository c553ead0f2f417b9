/*
 * Shows messages and Yes/No questions in SDL message boxes, always writing the line to stderr
 * first and skipping the box when no display variable is set. A question that cannot be put, for
 * want of a display or because the box fails, counts as Yes.
 */
#include "platform/MessageBox.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>

namespace platform {

namespace {

// The ids SDL reports for the two buttons; Return presses Yes and Escape presses No.
constexpr int YesButton = 1;
constexpr int NoButton = 0;

Uint32 flagsOf(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Stop:
        return SDL_MESSAGEBOX_ERROR;
    case MessageIcon::Information:
        return SDL_MESSAGEBOX_INFORMATION;
    case MessageIcon::Exclamation:
        // Exclamation falls through to the warning box, as would any value not listed.
        break;
    }
    return SDL_MESSAGEBOX_WARNING;
}

void writeLine(const std::string& caption, const std::string& text)
{
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    std::fflush(stderr);
}

// Without one the box cannot appear, and trying would only add the window system's complaints.
bool displayPresent()
{
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // Either variable is enough, but only with a non-empty value.
    return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}

} // namespace

void showMessage(const std::string& caption, const std::string& text, MessageIcon icon)
{
    writeLine(caption, text);
    if (displayPresent()) {
        SDL_ShowSimpleMessageBox(flagsOf(icon), caption.c_str(), text.c_str(), nullptr);
    }
}

bool askYesNo(const std::string& caption, const std::string& text, MessageIcon icon)
{
    writeLine(caption, text);
    if (!displayPresent()) {
        return true;
    }
    const SDL_MessageBoxButtonData buttons[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, YesButton, "Yes"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, NoButton, "No"},
    };
    const SDL_MessageBoxData question{flagsOf(icon), nullptr, caption.c_str(), text.c_str(),
                                      SDL_arraysize(buttons), buttons, nullptr};
    int pressed = YesButton;
    if (SDL_ShowMessageBox(&question, &pressed) != 0) {
        return true;
    }
    return pressed == YesButton;
}

} // namespace platform
