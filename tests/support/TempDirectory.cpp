/*
 * Scoped file system helpers for tests: a temp folder removed at destruction, a change of working
 * directory undone at scope end, and whole-file text reading and writing.
 */
#include "support/TempDirectory.h"

#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

TempDirectory::TempDirectory()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "demoplayer-test-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so root takes the name of the folder actually made.
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a temp folder from " + pattern);
    }
    root = pattern;
}

TempDirectory::~TempDirectory()
{
    std::error_code ignored;
    // The error_code overloads keep both destructors from throwing.
    std::filesystem::remove_all(root, ignored);
}

WorkingDirectory::WorkingDirectory(const std::filesystem::path& folder) : previous(std::filesystem::current_path())
{
    std::filesystem::current_path(folder);
}

WorkingDirectory::~WorkingDirectory()
{
    std::error_code ignored;
    std::filesystem::current_path(previous, ignored);
}

std::string readFileText(const std::filesystem::path& file)
{
    // Binary mode keeps line endings exactly as stored.
    std::ifstream stream(file, std::ios::binary);
    if (!stream) {
        throw std::runtime_error("cannot read " + file.string());
    }
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

void writeFileText(const std::filesystem::path& file, const std::string& text)
{
    // A bare file name has no parent folder to create.
    if (file.has_parent_path()) {
        std::filesystem::create_directories(file.parent_path());
    }
    std::ofstream stream(file, std::ios::binary);
    stream << text;
    if (!stream) {
        throw std::runtime_error("cannot write " + file.string());
    }
}
