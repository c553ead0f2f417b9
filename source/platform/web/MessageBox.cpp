// The platform layer's message boxes for the page: each message goes to stderr as on the
// desktop and into the page (the page's script shows it; never alert(), which stops the page).
#include "platform/MessageBox.h"

#include <emscripten.h>

namespace {

EM_JS(void, webShowMessage, (const char* caption, const char* text, int icon), {
    if (Module.showMessage) Module.showMessage(UTF8ToString(caption), UTF8ToString(text), icon);
});

} // namespace

namespace platform {

void showMessage(const std::string& caption, const std::string& text, MessageIcon icon)
{
    if (noteMessage(caption, text)) {
        return;
    }
    webShowMessage(caption.c_str(), text.c_str(), static_cast<int>(icon));
}

// A page cannot wait for an answer without stopping itself: the question shows, and the player
// carries on as it does where no display can ask.
bool askYesNo(const std::string& caption, const std::string& text, MessageIcon icon)
{
    showMessage(caption, text, icon);
    return true;
}

} // namespace platform
