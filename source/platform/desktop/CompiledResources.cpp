#include "platform/CompiledResources.h"

#include <gio/gio.h>

extern "C" GResource* demoplayer_resources_get_resource(void);

namespace platform {

void useCompiledResources()
{
    // The generated code registers itself when loaded; naming it keeps the linker from
    // dropping it out of the static library.
    static_cast<void>(demoplayer_resources_get_resource());
}

} // namespace platform
