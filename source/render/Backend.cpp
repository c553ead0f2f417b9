/*
 * Implements the GL back end behind the renderer. It builds, on first use, one variant of a
 * built-in program for each combination of lighting and the two texture units, streams small
 * batches into one shared vertex buffer, and makes static buffers for meshes. A batch goes draw →
 * applyUniforms → variantFor (buildVariant when needed) → streamVertices → glDrawArrays. Each
 * variant remembers what it was last sent, so only changed uniforms go out. programInUse and
 * frameBufferInUse track the GL bindings so buildVariant and blitFrameInto can put them back. The
 * constructor makes the instance the one current() and find() return, and the destructor clears
 * it.
 */
#include "render/Backend.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <string>

#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "render/GLHeaders.h"

namespace render {

namespace {

// Four megabytes: a frame's small batches fill it many times over before it needs a fresh store.
constexpr std::size_t MinimumStreamBytes = 4u << 20;

// These indices are bound to the shader inputs by name in buildVariant, and describeVertexLayout
// and setUpQuad feed them, so all three must agree; the quad feeds only PositionAt.
enum Attribute : GLuint { PositionAt = 0, NormalAt, ColorAt, TexCoord0At, TexCoord1At, OffsetAt };

// GL 1.x's per-vertex lighting, one light after another, with the scene ambient of 0.2 and a
// viewer at infinity. Normals are not renormalised: GL_NORMALIZE was never on.
constexpr const char* BuiltInVertex = R"(
in vec3 position;
in vec3 normal;
in vec4 color;
in vec2 texCoord0;
in vec2 texCoord1;
in vec2 offset;
uniform mat4 projection;
uniform mat4 modelView;
uniform mat3 normalMatrix;
uniform bool colorMaterial;
uniform bool colorOverride;
uniform vec4 overrideColor;
uniform bool lightOn[8];
uniform vec4 lightAmbient[8];
uniform vec4 lightDiffuse[8];
uniform vec4 lightSpecular[8];
uniform vec4 lightPosition[8];
uniform vec4 materialAmbient;
uniform vec4 materialDiffuse;
uniform vec4 materialSpecular;
uniform vec4 materialEmission;
uniform float materialShininess;
out vec4 shade;
out vec2 coord0;
out vec2 coord1;

#if LIGHTING
vec4 lit(vec4 vertexColor, vec4 eye)
{
    vec4 ambient = colorMaterial ? vertexColor : materialAmbient;
    vec4 diffuse = colorMaterial ? vertexColor : materialDiffuse;
    vec3 n = normalMatrix * normal;
    vec3 sum = materialEmission.rgb + ambient.rgb * vec3(0.2);
    for (int i = 0; i < 8; ++i) {
        if (!lightOn[i]) {
            continue;
        }
        vec4 light = lightPosition[i];
        vec3 toLight = light.w != 0.0 ? normalize(light.xyz / light.w - eye.xyz / eye.w) : normalize(light.xyz);
        float facing = dot(n, toLight);
        sum += ambient.rgb * lightAmbient[i].rgb + max(facing, 0.0) * diffuse.rgb * lightDiffuse[i].rgb;
        if (facing > 0.0) {
            float along = max(dot(n, normalize(toLight + vec3(0.0, 0.0, 1.0))), 0.0);
            float power = materialShininess == 0.0 ? 1.0 : pow(along, materialShininess);
            sum += power * materialSpecular.rgb * lightSpecular[i].rgb;
        }
    }
    return vec4(clamp(sum, 0.0, 1.0), clamp(diffuse.a, 0.0, 1.0));
}
#endif

void main()
{
    vec4 eye = modelView * vec4(position, 1.0);
    gl_Position = projection * eye;
    gl_Position.xy += offset * gl_Position.w;
    vec4 vertexColor = colorOverride ? overrideColor : color;
#if LIGHTING
    shade = lit(vertexColor, eye);
#else
    shade = vertexColor;
#endif
    coord0 = texCoord0;
    coord1 = texCoord1;
}
)";

// Texture environment MODULATE on both units. Each combination of lighting and texturing is a
// program of its own, as GL drivers build their fixed pipeline: llvmpipe runs a uniform's branch
// for every fragment, which costs a sixth of a frame's time.
constexpr const char* BuiltInFragment = R"(
in vec4 shade;
in vec2 coord0;
in vec2 coord1;
uniform sampler2D sampler0;
uniform sampler2D sampler1;
out vec4 fragment;
void main()
{
    vec4 result = shade;
#if TEXTURED0
    result *= texture(sampler0, coord0);
#endif
#if TEXTURED1
    result *= texture(sampler1, coord1);
#endif
    fragment = result;
}
)";

// GLSL ES fragment shaders have no default float precision, so the embedded prefix declares it;
// #version must come first, which is why this line goes ahead of the #define lines.
std::string versionLine(bool embedded)
{
    return embedded ? "#version 300 es\nprecision highp float;\nprecision highp int;\n" : "#version 330 core\n";
}

// Asks GL for the log length first, then fills a buffer of that size; a length of zero or less
// gives an empty string.
std::string infoLog(GLuint object, bool isProgram)
{
    GLint length = 0;
    if (isProgram) {
        glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    } else {
        glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    }
    if (length <= 0) {
        return {};
    }
    std::string log(static_cast<std::size_t>(length), '\0');
    if (isProgram) {
        glGetProgramInfoLog(object, length, nullptr, log.data());
    } else {
        glGetShaderInfoLog(object, length, nullptr, log.data());
    }
    // The reported length counts the terminating NUL, so the string is cut at the first NUL to
    // drop it.
    log.resize(std::strlen(log.c_str()));
    return log;
}

GLenum blendFactor(BlendFactor factor)
{
    switch (factor) {
    case BlendFactor::Zero: return GL_ZERO;
    case BlendFactor::One: return GL_ONE;
    case BlendFactor::SrcColor: return GL_SRC_COLOR;
    case BlendFactor::OneMinusSrcColor: return GL_ONE_MINUS_SRC_COLOR;
    case BlendFactor::DstColor: return GL_DST_COLOR;
    case BlendFactor::OneMinusDstColor: return GL_ONE_MINUS_DST_COLOR;
    case BlendFactor::SrcAlpha: return GL_SRC_ALPHA;
    case BlendFactor::OneMinusSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
    case BlendFactor::DstAlpha: return GL_DST_ALPHA;
    case BlendFactor::OneMinusDstAlpha: return GL_ONE_MINUS_DST_ALPHA;
    }
    // A value outside the enum falls back to GL_ONE rather than passing GL an invalid enum.
    return GL_ONE;
}

GLenum depthFunction(DepthFunction function)
{
    switch (function) {
    case DepthFunction::Never: return GL_NEVER;
    case DepthFunction::Less: return GL_LESS;
    case DepthFunction::Equal: return GL_EQUAL;
    case DepthFunction::LessOrEqual: return GL_LEQUAL;
    case DepthFunction::Greater: return GL_GREATER;
    case DepthFunction::NotEqual: return GL_NOTEQUAL;
    case DepthFunction::GreaterOrEqual: return GL_GEQUAL;
    case DepthFunction::Always: return GL_ALWAYS;
    }
    // A value outside the enum falls back to GL_LESS, the same as DrawState's default.
    return GL_LESS;
}

// Records the layout in whichever vertex array is bound, reading from whichever buffer is bound to
// GL_ARRAY_BUFFER, so both must be bound first. Vertex holds 16 floats (64 bytes), giving offsets
// 0, 12, 24, 40, 48 and 56 with a stride of 64.
void describeVertexLayout()
{
    const auto attribute = [](GLuint index, GLint components, std::size_t offset) {
        glEnableVertexAttribArray(index);
        glVertexAttribPointer(index, components, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                              reinterpret_cast<const void*>(offset));
    };
    attribute(PositionAt, 3, offsetof(Vertex, position));
    attribute(NormalAt, 3, offsetof(Vertex, normal));
    attribute(ColorAt, 4, offsetof(Vertex, color));
    attribute(TexCoord0At, 2, offsetof(Vertex, texCoord));
    // Unit 1's coordinates follow unit 0's pair in the texCoord array, two floats further on.
    attribute(TexCoord1At, 2, offsetof(Vertex, texCoord) + 2 * sizeof(float));
    attribute(OffsetAt, 2, offsetof(Vertex, offset));
}

// The one Backend that current() and find() hand out; the most recently constructed one wins.
Backend* active = nullptr;

} // namespace

// Returns 0 when compiling fails, after adding GL's log to *log (when one is given) and deleting
// the shader; otherwise returns the shader, which the caller owns.
GLuint compileStage(GLenum kind, const std::string& source, std::string* log)
{
    const GLuint shader = glCreateShader(kind);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled != GL_TRUE) {
        if (log != nullptr) {
            *log += infoLog(shader, false);
        }
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// The fragment stage is compiled only when the vertex stage succeeded. Attribute locations are
// bound before linking, because GL applies glBindAttribLocation only at link time. Any failure
// returns 0 with the logs appended.
GLuint linkStages(const std::string& vertexSource, const std::string& fragmentSource,
                  const std::vector<std::pair<GLuint, const char*>>& attributes, std::string* log)
{
    const GLuint vertex = compileStage(GL_VERTEX_SHADER, vertexSource, log);
    const GLuint fragment = vertex != 0 ? compileStage(GL_FRAGMENT_SHADER, fragmentSource, log) : 0;
    if (fragment == 0) {
        if (vertex != 0) {
            glDeleteShader(vertex);
        }
        return 0;
    }
    const GLuint linked = glCreateProgram();
    glAttachShader(linked, vertex);
    glAttachShader(linked, fragment);
    for (const auto& [index, name] : attributes) {
        glBindAttribLocation(linked, index, name);
    }
    glLinkProgram(linked);
    // The shaders stay attached after the link, so GL only marks them for deletion and frees them
    // together with the program.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint ok = GL_FALSE;
    glGetProgramiv(linked, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        if (log != nullptr) {
            *log += infoLog(linked, true);
        }
        glDeleteProgram(linked);
        return 0;
    }
    return linked;
}

// The uniform locations of one variant. A uniform that a variant's #if removed, such as the light
// arrays when LIGHTING is 0, has location -1, and GL ignores glUniform calls made with -1.
struct Backend::Locations {
    GLint projection, modelView, normalMatrix, colorMaterial, colorOverride, overrideColor;
    GLint lightOn, lightAmbient, lightDiffuse, lightSpecular, lightPosition;
    GLint materialAmbient, materialDiffuse, materialSpecular, materialEmission, materialShininess;
};

// What the built-in program was last given; a draw sends only what differs (small batches are the
// common case, and most of them change one matrix or nothing at all).
struct Backend::Uploaded {
    // False until a variant's first applyUniforms, so that first draw sends every value.
    bool valid = false;
    Matrix projection{};
    Matrix modelView{};
    // In the order applyUniforms fills it: colorOverride, then colorMaterial.
    std::array<int, 2> flags{};
    Rgba color{};
    std::array<Light, LightCount> lights{};
    Material material{};
};

namespace {

void copyRgba(const Rgba& from, float* to)
{
    to[0] = from.red;
    to[1] = from.green;
    to[2] = from.blue;
    to[3] = from.alpha;
}

} // namespace

// Each variant keeps its own Uploaded, because uniform values live in each program object:
// switching to another variant leaves this record true.
struct Backend::Variant {
    GLuint program = 0;
    Locations at{};
    Uploaded uploaded{};
};

// Needs a current GL context. ES is detected from the GL_VERSION prefix, and under emscripten it
// is forced on whatever the string says. The stream buffer gets no store here: with streamCapacity
// at 0, the first streamVertices allocates it.
Backend::Backend()
{
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    embedded = version != nullptr && std::strncmp(version, "OpenGL ES", 9) == 0;
#ifdef __EMSCRIPTEN__
    embedded = true;
#endif
    setUpQuad();
    glGenVertexArrays(1, &streamArray);
    glGenBuffers(1, &streamBuffer);
    glBindVertexArray(streamArray);
    glBindBuffer(GL_ARRAY_BUFFER, streamBuffer);
    describeVertexLayout();
    // Unbinding the vertex array keeps later attribute calls from changing the stream array.
    glBindVertexArray(0);
    active = this;
}

// Clears active only when it still points here, so destroying an older instance leaves a newer one
// current.
Backend::~Backend()
{
    if (active == this) {
        active = nullptr;
    }
    for (const std::unique_ptr<Variant>& variant : variants) {
        if (variant) {
            glDeleteProgram(variant->program);
        }
    }
    if (copyFrameBuffer != 0) {
        glDeleteFramebuffers(1, &copyFrameBuffer);
    }
    deleteBuffer(streamArray, streamBuffer);
    deleteBuffer(quadArray, quadBuffer);
}

Backend* Backend::find() { return active; }

// Throws std::logic_error when no Backend exists; find() is the variant that returns null instead.
Backend& Backend::current()
{
    if (active == nullptr) {
        throw std::logic_error("no renderer in this GL context");
    }
    return *active;
}

// Key bits are 1 for lighting, 2 for unit 0 and 4 for unit 1; a lit draw textured on unit 1 alone
// gives 1|4 = 5. A variant is built on first use and kept for the Backend's lifetime.
Backend::Variant& Backend::variantFor(const DrawUniforms& uniforms)
{
    const std::size_t key = (uniforms.lighting ? 1u : 0u) | (uniforms.textured[0] ? 2u : 0u) |
                            (uniforms.textured[1] ? 4u : 0u);
    std::unique_ptr<Variant>& variant = variants[key];
    if (!variant) {
        variant = buildVariant(uniforms.lighting, uniforms.textured[0], uniforms.textured[1]);
    }
    return *variant;
}

std::unique_ptr<Backend::Variant> Backend::buildVariant(bool lighting, bool textured0, bool textured1) const
{
    // Both stages get the same version line and defines, so the shared #if LIGHTING and TEXTURED
    // tests see the same values.
    const std::string defines = versionLine(embedded) + "#define LIGHTING " + (lighting ? "1" : "0") +
                                "\n#define TEXTURED0 " + (textured0 ? "1" : "0") + "\n#define TEXTURED1 " +
                                (textured1 ? "1" : "0") + "\n";
    std::string log;
    auto variant = std::make_unique<Variant>();
    variant->program = linkStages(defines + BuiltInVertex, defines + BuiltInFragment,
                                  {{PositionAt, "position"},
                                   {NormalAt, "normal"},
                                   {ColorAt, "color"},
                                   {TexCoord0At, "texCoord0"},
                                   {TexCoord1At, "texCoord1"},
                                   {OffsetAt, "offset"}},
                                  &log);
    // Throws with GL's logs appended, since draws cannot go on without the built-in program.
    if (variant->program == 0) {
        throw std::runtime_error("the renderer's own program does not build: " + log);
    }
    const GLuint built = variant->program;
    const auto find = [built](const char* name) { return glGetUniformLocation(built, name); };
    variant->at = Locations{find("projection"),       find("modelView"),       find("normalMatrix"),
                            find("colorMaterial"),    find("colorOverride"),   find("overrideColor"),
                            find("lightOn"),          find("lightAmbient"),    find("lightDiffuse"),
                            find("lightSpecular"),    find("lightPosition"),   find("materialAmbient"),
                            find("materialDiffuse"),  find("materialSpecular"), find("materialEmission"),
                            find("materialShininess")};
    // glUniform writes to the bound program, so the variant is bound just long enough to fix its
    // samplers to units 0 and 1 once, and then whatever program was in use is bound again.
    glUseProgram(built);
    glUniform1i(find("sampler0"), 0);
    glUniform1i(find("sampler1"), 1);
    glUseProgram(programInUse);
    return variant;
}

// The z of position is not fed, so GL fills it with 0; drawQuadWithProgram draws these six
// vertices with a caller's program.
void Backend::setUpQuad()
{
    // Two triangles over clip space, split as a GL quad from (-1,-1) counter-clockwise would be.
    const float corners[] = {-1.0f, -1.0f, -1.0f, 1.0f, 1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f, 1.0f, -1.0f};
    glGenVertexArrays(1, &quadArray);
    glGenBuffers(1, &quadBuffer);
    glBindVertexArray(quadArray);
    glBindBuffer(GL_ARRAY_BUFFER, quadBuffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(PositionAt);
    glVertexAttribPointer(PositionAt, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
    glBindVertexArray(0);
}

// Two slots because some queries, such as GL_MAX_VIEWPORT_DIMS, write two values; only the first
// is returned.
int Backend::integer(unsigned parameter) const
{
    GLint values[2] = {0, 0};
    glGetIntegerv(static_cast<GLenum>(parameter), values);
    return values[0];
}


// Binds the variant's program only when it is not already bound. Each value is compared with the
// variant's record and sent only when it differs or the record is fresh. For example, a second
// batch that moves only the modelview sends the modelview and the normal matrix, and nothing else.
void Backend::applyUniforms(const DrawUniforms& uniforms)
{
    Variant& variant = variantFor(uniforms);
    if (programInUse != variant.program) {
        glUseProgram(variant.program);
        programInUse = variant.program;
    }
    const Locations* at = &variant.at;
    Uploaded& last = variant.uploaded;
    const bool fresh = !last.valid;
    last.valid = true;
    // Reads *uniforms.projection and *uniforms.modelView without a check, so both pointers must be
    // set for every draw.
    if (fresh || last.projection != *uniforms.projection) {
        last.projection = *uniforms.projection;
        glUniformMatrix4fv(at->projection, 1, GL_FALSE, glm::value_ptr(last.projection));
    }
    const bool newModelView = fresh || last.modelView != *uniforms.modelView;
    if (newModelView) {
        last.modelView = *uniforms.modelView;
        glUniformMatrix4fv(at->modelView, 1, GL_FALSE, glm::value_ptr(last.modelView));
    }
    const std::array<int, 2> flags{uniforms.colorOverride, uniforms.colorMaterial};
    const GLint flagLocations[] = {at->colorOverride, at->colorMaterial};
    for (std::size_t index = 0; index < flags.size(); ++index) {
        if (fresh || last.flags[index] != flags[index]) {
            glUniform1i(flagLocations[index], flags[index]);
        }
    }
    last.flags = flags;
    // The override colour is sent and recorded only while the override is on; the record keeps the
    // last value actually sent, so a later comparison stays correct.
    if (uniforms.colorOverride && (fresh || last.color != uniforms.color)) {
        last.color = uniforms.color;
        glUniform4f(at->overrideColor, last.color.red, last.color.green, last.color.blue, last.color.alpha);
    }
    // Lighting is part of the variant key, so a lit variant always gets past this point and an
    // unlit one never does. The normal matrix, light and material records therefore belong only to
    // lit variants.
    if (!uniforms.lighting) {
        return;
    }
    // The inverse transpose of the upper 3×3 of the modelview. Scaling x by 2 gives normals scaled
    // by 0.5 in x, and the shader does not renormalise them.
    if (newModelView || fresh) {
        const glm::mat3 normalMatrix = glm::inverseTranspose(glm::mat3(last.modelView));
        glUniformMatrix3fv(at->normalMatrix, 1, GL_FALSE, glm::value_ptr(normalMatrix));
    }
    // Needs uniforms.lights and uniforms.material set whenever lighting is on.
    applyLights(variant, *uniforms.lights, fresh);
    if (fresh || last.material != *uniforms.material) {
        last.material = *uniforms.material;
        const auto setColor = [](GLint location, const Rgba& value) {
            glUniform4f(location, value.red, value.green, value.blue, value.alpha);
        };
        setColor(at->materialAmbient, last.material.ambient);
        setColor(at->materialDiffuse, last.material.diffuse);
        setColor(at->materialSpecular, last.material.specular);
        setColor(at->materialEmission, last.material.emission);
        glUniform1f(at->materialShininess, last.material.shininess);
    }
}

// Stops comparing at the first light that differs. Any change, or a fresh record, resends all
// eight lights as five array uploads, so changing one light costs as much as changing all of them.
void Backend::applyLights(Variant& variant, const std::array<Light, LightCount>& lights, bool fresh)
{
    const Locations* at = &variant.at;
    Uploaded& last = variant.uploaded;
    bool changed = fresh;
    for (int i = 0; i < LightCount && !changed; ++i) {
        changed = last.lights[static_cast<std::size_t>(i)] != lights[static_cast<std::size_t>(i)];
    }
    if (!changed) {
        return;
    }
    last.lights = lights;
    GLint on[LightCount];
    float ambient[LightCount][4];
    float diffuse[LightCount][4];
    float specular[LightCount][4];
    float position[LightCount][4];
    for (int i = 0; i < LightCount; ++i) {
        const Light& light = lights[static_cast<std::size_t>(i)];
        on[i] = light.enabled ? 1 : 0;
        copyRgba(light.ambient, ambient[i]);
        copyRgba(light.diffuse, diffuse[i]);
        copyRgba(light.specular, specular[i]);
        // Positions are copied as given, already in eye space, as the four floats of
        // Light::position.
        std::memcpy(position[i], light.position.data(), sizeof(position[i]));
    }
    glUniform1iv(at->lightOn, LightCount, on);
    glUniform4fv(at->lightAmbient, LightCount, &ambient[0][0]);
    glUniform4fv(at->lightDiffuse, LightCount, &diffuse[0][0]);
    glUniform4fv(at->lightSpecular, LightCount, &specular[0][0]);
    glUniform4fv(at->lightPosition, LightCount, &position[0][0]);
}

// A count of 0 returns before touching the program or the uniforms.
void Backend::draw(const Vertex* vertices, std::size_t count, bool lines, const DrawUniforms& uniforms)
{
    if (count == 0) {
        return;
    }
    applyUniforms(uniforms);
    glBindVertexArray(streamArray);
    // The buffer is bound explicitly because GL_ARRAY_BUFFER is not part of the vertex array's
    // state, and streamVertices writes to whatever is bound there.
    glBindBuffer(GL_ARRAY_BUFFER, streamBuffer);
    const std::size_t first = streamVertices(vertices, count);
    glDrawArrays(lines ? GL_LINES : GL_TRIANGLES, static_cast<GLint>(first), static_cast<GLsizei>(count));
    glBindVertexArray(0);
}

// Batches go one after another into one buffer, which gets a fresh store only when it is full: a
// fresh store costs the driver a clear of all of it, and writing over a part that a queued draw
// still reads would make it wait for that draw.
std::size_t Backend::streamVertices(const Vertex* vertices, std::size_t count)
{
    const std::size_t bytes = count * sizeof(Vertex);
    if (streamUsed + bytes > streamCapacity) {
        // The capacity only grows: the first 100-vertex batch (6400 bytes) gets 4 MiB, and a later
        // 5 MiB batch gets exactly 5 MiB. glBufferData with no data gives a fresh store, and
        // writing starts again at 0.
        streamCapacity = std::max(streamCapacity, std::max<std::size_t>(bytes, MinimumStreamBytes));
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(streamCapacity), nullptr, GL_STREAM_DRAW);
        streamUsed = 0;
    }
    const std::size_t offset = streamUsed;
#ifdef __EMSCRIPTEN__
    glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(bytes), vertices);
#else
    // An unsynchronized map can be used because nothing from streamUsed onward has been written
    // since the last fresh store, so no queued draw reads that range.
    void* into = glMapBufferRange(GL_ARRAY_BUFFER, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(bytes),
                                  GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT | GL_MAP_UNSYNCHRONIZED_BIT);
    if (into != nullptr) {
        std::memcpy(into, vertices, bytes);
        glUnmapBuffer(GL_ARRAY_BUFFER);
    } else {
        // If mapping fails, the same bytes go through glBufferSubData instead.
        glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(bytes), vertices);
    }
#endif
    streamUsed += bytes;
    // Every write is a whole number of vertices and restarts land at 0, so the offset divides
    // evenly: after three 6-vertex batches it is 1152 bytes, which is vertex 18.
    return offset / sizeof(Vertex);
}

// first and count are in vertices, within the array made by makeBuffer; a count of 0 does nothing.
void Backend::drawBuffer(std::uint32_t vertexArray, std::size_t first, std::size_t count, bool lines,
                         const DrawUniforms& uniforms)
{
    if (count == 0) {
        return;
    }
    applyUniforms(uniforms);
    glBindVertexArray(vertexArray);
    glDrawArrays(lines ? GL_LINES : GL_TRIANGLES, static_cast<GLint>(first), static_cast<GLsizei>(count));
    glBindVertexArray(0);
}

// The pair is {vertex array, buffer}, and both go back through deleteBuffer. An empty vector gives
// a zero-byte store.
std::pair<std::uint32_t, std::uint32_t> Backend::makeBuffer(const std::vector<Vertex>& vertices)
{
    GLuint vertexArray = 0;
    GLuint buffer = 0;
    glGenVertexArrays(1, &vertexArray);
    glGenBuffers(1, &buffer);
    glBindVertexArray(vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)), vertices.data(),
                 GL_STATIC_DRAW);
    describeVertexLayout();
    glBindVertexArray(0);
    return {vertexArray, buffer};
}

// A zero name is skipped, so a pair of zeros does nothing.
void Backend::deleteBuffer(std::uint32_t vertexArray, std::uint32_t buffer)
{
    const GLuint array = vertexArray;
    const GLuint store = buffer;
    if (array != 0) {
        glDeleteVertexArrays(1, &array);
    }
    if (store != 0) {
        glDeleteBuffers(1, &store);
    }
}

// DepthWrite maps to the depth mask rather than to glEnable. Texture2D, Lighting and ColorMaterial
// do nothing here: they reach GL only as DrawUniforms fields that pick a variant.
void Backend::setCapability(Capability capability, bool on)
{
    GLenum cap = 0;
    switch (capability) {
    case Capability::Blend: cap = GL_BLEND; break;
    case Capability::DepthTest: cap = GL_DEPTH_TEST; break;
    case Capability::ScissorTest: cap = GL_SCISSOR_TEST; break;
    case Capability::StencilTest: cap = GL_STENCIL_TEST; break;
    case Capability::CullFace: cap = GL_CULL_FACE; break;
    case Capability::DepthWrite: glDepthMask(on ? GL_TRUE : GL_FALSE); return;
    default: return;
    }
    if (on) {
        glEnable(cap);
    } else {
        glDisable(cap);
    }
}

void Backend::blendFunc(BlendFactor source, BlendFactor destination)
{
    glBlendFunc(blendFactor(source), blendFactor(destination));
}

void Backend::depthFunc(DepthFunction function) { glDepthFunc(depthFunction(function)); }

void Backend::viewport(const Box& box) { glViewport(box.x, box.y, box.width, box.height); }

void Backend::scissor(const Box& box) { glScissor(box.x, box.y, box.width, box.height); }

// The clear values are set even when bits is 0, but glClear runs only when at least one buffer is
// chosen. Desktop GL uses glClearDepth, which takes a double.
void Backend::clear(unsigned bits, const Rgba& color, float depth, int stencil)
{
    glClearColor(color.red, color.green, color.blue, color.alpha);
#ifdef __EMSCRIPTEN__
    glClearDepthf(depth);
#else
    if (embedded) {
        glClearDepthf(depth);
    } else {
        glClearDepth(depth);
    }
#endif
    glClearStencil(stencil);
    GLbitfield mask = 0;
    mask |= (bits & ClearColor) != 0 ? GL_COLOR_BUFFER_BIT : 0;
    mask |= (bits & ClearDepth) != 0 ? GL_DEPTH_BUFFER_BIT : 0;
    mask |= (bits & ClearStencil) != 0 ? GL_STENCIL_BUFFER_BIT : 0;
    if (mask != 0) {
        glClear(mask);
    }
}

// unit indexes boundTextures unchecked, so it must be below BindableUnits. The active unit goes
// back to 0 afterwards, so other texture calls can keep assuming unit 0.
void Backend::bindTexture(int unit, std::uint32_t texture)
{
    boundTextures[static_cast<std::size_t>(unit)] = texture;
    glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
    glBindTexture(GL_TEXTURE_2D, texture);
    glActiveTexture(GL_TEXTURE0);
}

// Recording the program makes the next built-in draw rebind its variant, and makes buildVariant
// restore this program.
void Backend::useProgram(std::uint32_t user)
{
    glUseProgram(user);
    programInUse = user;
}

// Writes to whichever program is bound. A location of -1 (not found) is skipped, a component count
// outside 1–4 is ignored, and elements counts the vectors in an array.
void Backend::setUniformFloats(int location, int components, int elements, const float* values)
{
    if (location < 0) {
        return;
    }
    switch (components) {
    case 1: glUniform1fv(location, elements, values); break;
    case 2: glUniform2fv(location, elements, values); break;
    case 3: glUniform3fv(location, elements, values); break;
    case 4: glUniform4fv(location, elements, values); break;
    default: break;
    }
}

void Backend::setUniformInt(int location, int value)
{
    if (location >= 0) {
        glUniform1i(location, value);
    }
}

// Leaves the caller's program bound and recorded in programInUse.
void Backend::drawQuadWithProgram(std::uint32_t user)
{
    useProgram(user);
    glBindVertexArray(quadArray);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    glBindVertexArray(0);
}

// Binds both the read and draw targets, and records the frame buffer so blitFrameInto can put back
// the draw binding.
void Backend::bindFrameBuffer(std::uint32_t frameBuffer)
{
    glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer);
    frameBufferInUse = frameBuffer;
}

void Backend::blitFrameInto(std::uint32_t texture, int x, int y, int width, int height)
{
    // The copy frame buffer is made once, on first use, and kept until the destructor.
    if (copyFrameBuffer == 0) {
        glGenFramebuffers(1, &copyFrameBuffer);
    }
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, copyFrameBuffer);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    GLboolean scissored = glIsEnabled(GL_SCISSOR_TEST);
    // The blit obeys the scissor test, so the test is turned off for the copy and then restored as
    // it was.
    glDisable(GL_SCISSOR_TEST);
    // The source is read from the bound read frame buffer. The copy is 1:1, so nearest filtering
    // loses nothing: with x=10, y=20, 64×32, pixels 10..74 by 20..52 land at 0..64 by 0..32 in the
    // texture.
    glBlitFramebuffer(x, y, x + width, y + height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    if (scissored == GL_TRUE) {
        glEnable(GL_SCISSOR_TEST);
    }
    // The texture is detached afterwards, so the copy frame buffer keeps no reference to it
    // between calls.
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, frameBufferInUse);
}

void Backend::flushGL() { glFlush(); }

void Backend::finishGL() { glFinish(); }

// into must hold width×height×3 bytes, or ×4 with alpha, with rows in GL's bottom-first order.
void Backend::readPixels(const Box& area, bool withAlpha, std::uint8_t* into)
{
    const int width = area.width;
    const int height = area.height;
    // An alignment of 1 keeps 3-byte rows tightly packed: a row 5 pixels wide takes 15 bytes, not
    // 16 padded bytes.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    if (withAlpha || embedded) {
        // GLES reads RGBA bytes only.
        if (withAlpha) {
            glReadPixels(area.x, area.y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, into);
            return;
        }
        // Without alpha on ES, the pixels are read as RGBA into a temporary buffer, and the first
        // three bytes of each pixel are copied out.
        std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
        glReadPixels(area.x, area.y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        for (std::size_t pixel = 0; pixel < rgba.size() / 4; ++pixel) {
            std::memcpy(into + pixel * 3, rgba.data() + pixel * 4, 3);
        }
        return;
    }
    glReadPixels(area.x, area.y, width, height, GL_RGB, GL_UNSIGNED_BYTE, into);
}

} // namespace render
