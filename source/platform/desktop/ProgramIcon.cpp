/*
 * Sets an SDL window's icon from the program's compiled-in resource image, loaded with gdk-pixbuf;
 * an image that fails to load or is not 8-bit with alpha leaves the icon unchanged.
 */
#include "platform/ProgramIcon.h"

#include <SDL.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include "platform/CompiledResources.h"

namespace platform {

void applyProgramIcon(void* sdlWindow)
{
    useCompiledResources();
    GdkPixbuf* icon = gdk_pixbuf_new_from_resource(ProgramIconResource, nullptr);
    if (icon == nullptr) {
        return;
    }
    if (gdk_pixbuf_get_has_alpha(icon) && gdk_pixbuf_get_bits_per_sample(icon) == 8) {
        // The pixbuf's bytes run R, G, B, A whatever the machine's byte order.
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
            gdk_pixbuf_get_pixels(icon), gdk_pixbuf_get_width(icon), gdk_pixbuf_get_height(icon), 32,
            gdk_pixbuf_get_rowstride(icon), SDL_PIXELFORMAT_RGBA32);
        // The surface only borrows the pixbuf's pixels, so it is freed before the pixbuf is
        // unreferenced.
        if (surface != nullptr) {
            SDL_SetWindowIcon(static_cast<SDL_Window*>(sdlWindow), surface);
            SDL_FreeSurface(surface);
        }
    }
    g_object_unref(icon);
}

} // namespace platform
