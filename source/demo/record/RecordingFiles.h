#pragma once

#include <string>
#include <vector>

// Paths and names for what a recording writes.

// Makes the folder and any missing parents; false with the reason in error. The folders it
// made are added to *made, parents first, when made is given.
bool makeDirectories(const std::string& path, std::string* error, std::vector<std::string>* made = nullptr);
// Removes the folders of a makeDirectories' *made, innermost first, where they are empty.
void removeEmptyDirectories(const std::vector<std::string>& made);
std::string folderOf(const std::string& path);
std::string withoutExtension(const std::string& path);
// Single quotes for a POSIX shell, so the printed command works for any folder name.
std::string shellQuoted(const std::string& text);
