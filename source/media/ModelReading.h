#pragma once

#include <cstdint>
#include <span>
#include <string>

struct Lib3dsFile;

// The model in bytes, checked before and after lib3ds reads it from memory; null with the reason
// in `error`. The caller frees it with lib3ds_file_free.
Lib3dsFile* loadModelBytes(std::span<const std::uint8_t> bytes, std::string& error);
