#pragma once

#include <functional>
#include <string>

struct ProductionScript;

// --check's pass over the shader effects in force: each file read and built, as a load
// builds it, in a hidden window's GL (made only when there are shaders). Every failure goes to
// report, with the file and line; false when there was one.
bool checkShaders(const ProductionScript& script, bool useArchive, const std::function<void(const std::string&)>& report);
