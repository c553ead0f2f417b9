/*
 * Counts a display as named when DISPLAY or WAYLAND_DISPLAY holds a non-empty value; a variable
 * set to an empty string counts as unset.
 */
#include "platform/DisplayEnvironment.h"

#include <cstdlib>
#include <initializer_list>

namespace platform {

bool displayNamed()
{
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') {
            return true;
        }
    }
    return false;
}

} // namespace platform
