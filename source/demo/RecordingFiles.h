#pragma once

#include <string>

// Paths and names for what a recording writes.

// Makes the folder and any missing parents; false with the reason in error.
bool makeDirectories(const std::string& path, std::string* error);
std::string folderOf(const std::string& path);
std::string withoutExtension(const std::string& path);
// Single quotes for a POSIX shell, so the printed command works for any folder name.
std::string shellQuoted(const std::string& text);
