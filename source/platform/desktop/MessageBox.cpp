/*
 * Shows SDL message boxes and yes/no questions unless noteMessage takes the message or no display
 * is named. In those cases showMessage shows nothing and askYesNo answers yes, as it also does
 * when SDL cannot show the box.
 */
#include "platform/MessageBox.h"

#include <SDL.h>

#include "platform/DisplayEnvironment.h"

namespace platform {

namespace {

constexpr int YesButton = 1;
constexpr int NoButton = 0;

// Exclamation, and any value not listed, maps to a warning box.
Uint32 flagsOf(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Stop:
        return SDL_MESSAGEBOX_ERROR;
    case MessageIcon::Information:
        return SDL_MESSAGEBOX_INFORMATION;
    case MessageIcon::Exclamation:
        break;
    }
    return SDL_MESSAGEBOX_WARNING;
}

} // namespace

void showMessage(const std::string& caption, const std::string& text, MessageIcon icon)
{
    if (noteMessage(caption, text)) {
        return;
    }
    if (displayNamed()) {
        SDL_ShowSimpleMessageBox(flagsOf(icon), caption.c_str(), text.c_str(), nullptr);
    }
}

bool askYesNo(const std::string& caption, const std::string& text, MessageIcon icon)
{
    if (noteMessage(caption, text) || !displayNamed()) {
        return true;
    }
    const SDL_MessageBoxButtonData buttons[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, YesButton, "Yes"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, NoButton, "No"},
    };
    const SDL_MessageBoxData question{flagsOf(icon), nullptr, caption.c_str(), text.c_str(),
                                      SDL_arraysize(buttons), buttons, nullptr};
    // Enter picks Yes and Escape picks No; any reported id other than YesButton answers no.
    int pressed = YesButton;
    if (SDL_ShowMessageBox(&question, &pressed) != 0) {
        return true;
    }
    return pressed == YesButton;
}

} // namespace platform
