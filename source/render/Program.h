#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace render {

// A compiled and linked user program with a vertex and a fragment stage.
class Program {
public:
    // Null when a stage fails; the GL's messages then go to *log.
    static std::unique_ptr<Program> link(const std::string& vertexSource, const std::string& fragmentSource,
                                         std::string* log);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // -1 for a name the program does not use.
    int uniformLocation(const std::string& name) const;
    // -1 for a name the program does not use.
    int attributeLocation(const std::string& name) const;
    std::uint32_t name() const { return glName; }

private:
    explicit Program(std::uint32_t name) : glName(name) {}
    std::uint32_t glName;
};

} // namespace render
