#pragma once

#include <cstdint>
#include <memory>
#include <string>

// A linked GL program of a vertex and a fragment shader, which it owns and deletes.
class ShaderProgram {
public:
    // Null when the GL lacks shaders or a stage fails; the GL's messages then go to *log.
    static std::unique_ptr<ShaderProgram> link(const std::string& vertexSource, const std::string& fragmentSource,
                                               std::string* log);
    // Its owner goes while the context lives.
    ~ShaderProgram();
    ShaderProgram(const ShaderProgram&) = delete;
    ShaderProgram& operator=(const ShaderProgram&) = delete;

    void use() const;
    // Back to the fixed pipeline.
    static void useNone();
    // -1 for a name the program does not use.
    int uniformLocation(const std::string& name) const;

    // For the program in use: elements vectors of components (1 to 4) floats each. A location
    // of -1 is ignored, as the GL does.
    static void setFloats(int location, int components, int elements, const float* values);
    static void setInt(int location, int value);
    // glActiveTexture: the unit the next texture binding goes to.
    static void selectTextureUnit(int unit);

private:
    explicit ShaderProgram(std::uint32_t name) : glName(name) {}
    std::uint32_t glName;
};
