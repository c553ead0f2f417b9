/*
 * Wraps the GL program name returned by linkStages, where 0 means failure and gives a null Program
 * with the messages left in *log. The Program owns the name and deletes it when destroyed.
 * Location lookups ask GL directly on each call.
 */
#include "render/Program.h"

#include <utility>
#include <vector>

#include "render/GLHeaders.h"

namespace render {

GLuint linkStages(const std::string& vertexSource, const std::string& fragmentSource,
                  const std::vector<std::pair<GLuint, const char*>>& attributes, std::string* log);

std::unique_ptr<Program> Program::link(const std::string& vertexSource, const std::string& fragmentSource,
                                       std::string* log)
{
    // The quad drawWithProgram draws comes in at location 0.
    const GLuint linked = linkStages(vertexSource, fragmentSource, {{0, "position"}}, log);
    // No Program exists for a failed link, so every Program holds a linked name.
    if (linked == 0) {
        return nullptr;
    }
    return std::unique_ptr<Program>(new Program(linked));
}

Program::~Program() { glDeleteProgram(glName); }

int Program::uniformLocation(const std::string& name) const { return glGetUniformLocation(glName, name.c_str()); }

int Program::attributeLocation(const std::string& name) const { return glGetAttribLocation(glName, name.c_str()); }

} // namespace render
