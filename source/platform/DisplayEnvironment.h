#pragma once

namespace platform {

// True when the environment names a display (X11 or Wayland) to connect to.
bool displayNamed();

} // namespace platform
