/*
 * Calls the page's onFirstPresented hook once, on the first presented frame. Later calls do
 * nothing, since presentedAny stays set.
 */
#include "platform/web/WebFrames.h"

#include <emscripten.h>

namespace {

EM_JS(void, webFirstPresented, (), {
    if (Module.onFirstPresented) Module.onFirstPresented();
});

bool presentedAny = false;

} // namespace

namespace web {

void presentFrame()
{
    if (!presentedAny) {
        presentedAny = true;
        webFirstPresented();
    }
}

} // namespace web
