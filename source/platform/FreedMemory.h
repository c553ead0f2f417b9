#pragma once

namespace platform {

// From now on, keeps memory the process frees for its own next allocations instead of handing
// it back to the system. Fresh memory costs page faults (on a virtual machine about 4 ms a
// megabyte), and a reload pays them inside a frame when it makes effects whose textures the
// GL driver allocates anew, just after the ones it replaces were freed.
void keepFreedMemory();

} // namespace platform
