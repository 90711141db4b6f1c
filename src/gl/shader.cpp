#include "gl/shader.h"

#include "core/file.h"
#include "core/log.h"
#include "gl/shader_file.h"

#include <memory>
#include <string>
#include <vector>

namespace QELEngine {

namespace {

std::string infoLog(GLhandleARB object)
{
    char buffer[4096] = {};
    GLsizei length = 0;
    ext::glGetInfoLogARB(object, sizeof buffer, &length, buffer);
    return std::string(buffer, static_cast<size_t>(length > 0 ? length : 0));
}

// A compiled shader object, or 0 with `log` filled when compiling failed.
GLhandleARB compile(GLenum kind, const std::string& source, std::string& log)
{
    const GLhandleARB shader = ext::glCreateShaderObjectARB(kind);
    const GLcharARB* text = source.c_str();
    ext::glShaderSourceARB(shader, 1, &text, nullptr);
    ext::glCompileShaderARB(shader);
    GLint status = 0;
    ext::glGetObjectParameterivARB(shader, GL_OBJECT_COMPILE_STATUS_ARB, &status);
    if (status == 0) {
        log = infoLog(shader);
        ext::glDeleteObjectARB(shader);
        return 0;
    }
    return shader;
}

} // namespace

GLShader* GLShader::create(const std::string& fileName, const std::string& prelude)
{
    // Owned here until built: a fatal error that returns to a handler's
    // catcher must not leave the record behind.
    std::unique_ptr<GLShader> shader(new GLShader());
    shader->build(fileName, prelude);
    return shader.release();
}

void GLShader::deleteObjects()
{
    if (vertexShader != 0)
        ext::glDeleteObjectARB(vertexShader);
    if (fragmentShader != 0)
        ext::glDeleteObjectARB(fragmentShader);
    if (program != 0)
        ext::glDeleteObjectARB(program);
    vertexShader = fragmentShader = program = 0;
}

void GLShader::release()
{
    deleteObjects();
    delete this;
}

void GLShader::rebuild(const std::string& fileName, const std::string& prelude)
{
    deleteObjects();
    build(fileName, prelude);
}

void GLShader::build(const std::string& fileName, const std::string& prelude)
{
    const std::string errorStart = "GLShader::create() error: shader file '" + fileName + "'";
    std::vector<ShaderSection> sections;
    {
        const FilePtr file(openForReading(fileName, "rt"));
        if (!file) {
            const std::string why = whyUnreadable(fileName);
            fatalError(errorStart + (why == "not found" ? " was not found" : " " + why));
        }
        sections = readShaderSections(file.get());
    }
    // Without a section the driver links an empty program (or refuses it
    // with a log that names no file): an empty file, or some other file
    // given by mistake, would draw with fixed-function state.
    if (sections.empty())
        fatalError(errorStart + " holds no [GLSL_VERTEX_SHADER] or [GLSL_FRAGMENT_SHADER] section");

    // Each section compiles in file order, so a vertex error is reported
    // before a later fragment section is looked at. A later section of a
    // kind replaces the earlier one, which is deleted: it would never be
    // attached, and every rebuild would leave one more driver object.
    std::string log;
    for (const ShaderSection& section : sections) {
        const bool vertex = section.kind == GL_VERTEX_SHADER_ARB;
        // The driver counts lines from the start of what it is given: a
        // #line after the prelude makes its messages name lines of the file.
        // Shaders without #version are GLSL 1.10, where "#line n" makes the
        // next line n + 1 (from 3.30 on it would be n).
        const std::string source =
            prelude + "#line " + std::to_string(section.firstLine - 1) + "\n" + section.text;
        const GLhandleARB compiled = compile(section.kind, source, log);
        if (compiled == 0) {
            deleteObjects();
            fatalError(errorStart + (vertex ? " vs" : " fs") + " compiling error: " + log);
        }
        GLhandleARB& slot = vertex ? vertexShader : fragmentShader;
        if (slot != 0)
            ext::glDeleteObjectARB(slot);
        slot = compiled;
    }

    program = ext::glCreateProgramObjectARB();
    if (vertexShader != 0)
        ext::glAttachObjectARB(program, vertexShader);
    if (fragmentShader != 0)
        ext::glAttachObjectARB(program, fragmentShader);
    ext::glLinkProgramARB(program);
    GLint status = 0;
    ext::glGetObjectParameterivARB(program, GL_OBJECT_LINK_STATUS_ARB, &status);
    if (status == 0) {
        const std::string message = errorStart + " shader linking error: " + infoLog(program);
        deleteObjects();
        fatalError(message);
    }
}

} // namespace QELEngine
