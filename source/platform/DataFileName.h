#pragma once

#include <string>

namespace platform {

// The file a data name as the script spells it stands for. Scripts written for Windows separate
// folders with backslashes (model texture paths always do): a file of that exact name wins,
// otherwise the backslashes are taken as separators. The data source, the file stamps and the
// watcher all go through this, so a name is read, stamped and watched as the same file.
std::string dataFilePath(const std::string& name);

} // namespace platform
