#include "gl/shader.h"

#include "core/file.h"
#include "core/log.h"
#include "core/text.h"

#include <cstdio>

namespace QELEngine {

namespace {

const char* const kVertexHeader = "[GLSL_VERTEX_SHADER]";
const char* const kFragmentHeader = "[GLSL_FRAGMENT_SHADER]";

std::string infoLog(GLhandleARB object)
{
    char buffer[4096] = {};
    GLsizei length = 0;
    ext::glGetInfoLogARB(object, sizeof buffer, &length, buffer);
    return std::string(buffer, static_cast<size_t>(length > 0 ? length : 0));
}

// Collects lines up to (and consuming) a line equal to `end`, or to the end
// of the file. `stoppedAt` receives the line that ended the section.
std::string readSection(FILE* file, const char* end, std::string& stoppedAt)
{
    std::string text;
    stoppedAt.clear();
    while (!std::feof(file)) {
        const std::string line = readLine(file);
        if (line == end) {
            stoppedAt = line;
            break;
        }
        text += line + "\n";
    }
    return text;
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
        return 0;
    }
    return shader;
}

} // namespace

GLShader* GLShader::create(const std::string& fileName, const std::string& prelude)
{
    GLShader* shader = new GLShader();
    shader->build(fileName, prelude);
    return shader;
}

void GLShader::deleteObjects()
{
    if (vertexShader != 0)
        ext::glDeleteObjectARB(vertexShader);
    if (fragmentShader != 0)
        ext::glDeleteObjectARB(fragmentShader);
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
    FILE* file = openForReading(fileName, "rt");
    if (!file)
        fatalError(errorStart + " was not found");

    std::string log;
    while (!std::feof(file)) {
        std::string line = readLine(file);
        if (line == kVertexHeader) {
            const std::string text = readSection(file, kFragmentHeader, line);
            vertexShader = compile(GL_VERTEX_SHADER_ARB, prelude + text, log);
            if (vertexShader == 0)
                fatalError(errorStart + " vs compiling error: " + log);
        }
        // Also the header that ended the vertex section.
        if (line == kFragmentHeader) {
            std::string stoppedAt;
            const std::string text = readSection(file, kVertexHeader, stoppedAt);
            fragmentShader = compile(GL_FRAGMENT_SHADER_ARB, prelude + text, log);
            if (fragmentShader == 0)
                fatalError(errorStart + " fs compiling error: " + log);
        }
    }
    std::fclose(file);

    program = ext::glCreateProgramObjectARB();
    if (vertexShader != 0)
        ext::glAttachObjectARB(program, vertexShader);
    if (fragmentShader != 0)
        ext::glAttachObjectARB(program, fragmentShader);
    ext::glLinkProgramARB(program);
    GLint status = 0;
    ext::glGetObjectParameterivARB(program, GL_OBJECT_LINK_STATUS_ARB, &status);
    if (status == 0)
        fatalError(errorStart + " shader linking error: " + infoLog(program));
}

} // namespace QELEngine
