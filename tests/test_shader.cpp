// Shader files: sections, prelude, rebuilding and the fatal messages, on the
// real driver.
#include "gl/gl.h"
#include "gl/shader.h"
#include "support/content_support.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <memory>

using namespace QELEngine;

namespace {

const char* const kVertex = "void main()\n{\n    gl_Position = ftransform();\n}\n";
const char* const kFragment = "void main()\n{\n    gl_FragColor = vec4(1.0);\n}\n";

// A section that ends the file ends in one empty line more: after the last
// line break one more read meets the end of the file and yields "".
std::string atEnd(const char* text)
{
    return std::string(text) + "\n";
}

GLint linkStatus(GLhandleARB program)
{
    GLint status = 0;
    ext::glGetObjectParameterivARB(program, GL_OBJECT_LINK_STATUS_ARB, &status);
    return status;
}

// Shader and program objects alive among the 16 names from `first` on. The
// driver hands out the lowest free names, so the few objects one create
// makes lie there when `first` is a name probed just before it.
int liveObjects(GLhandleARB first)
{
    int live = 0;
    for (GLhandleARB name = first; name < first + 16; ++name) {
        GLint type = 0;
        ext::glGetObjectParameterivARB(name, GL_OBJECT_TYPE_ARB, &type);
        if (glGetError() == GL_NO_ERROR)
            ++live;
    }
    return live;
}

GLhandleARB nextObjectName()
{
    const GLhandleARB probe = ext::glCreateShaderObjectARB(GL_VERTEX_SHADER_ARB);
    ext::glDeleteObjectARB(probe);
    return probe;
}

} // namespace

class ShaderTest : public QELTest::ContentTest {};

TEST_F(ShaderTest, PreludeGoesInFrontOfBothSections)
{
    dir.write("s.glsl", std::string("// lines before the first header are ignored\n[GLSL_VERTEX_SHADER]\n") + kVertex +
                            "[GLSL_FRAGMENT_SHADER]\n" + kFragment);
    GLShader* shader = GLShader::create("s.glsl", "#define SPECULAR\n#define SM_SHADOWS\n");
    // Then a #line, so that the driver counts lines of the file (GLSL 1.10:
    // "#line n" makes the next line n + 1).
    EXPECT_EQ(QELTest::shaderSource(shader->vertexShader),
              std::string("#define SPECULAR\n#define SM_SHADOWS\n#line 2\n") + kVertex);
    EXPECT_EQ(QELTest::shaderSource(shader->fragmentShader),
              "#define SPECULAR\n#define SM_SHADOWS\n#line 7\n" + atEnd(kFragment));
    EXPECT_EQ(linkStatus(shader->program), 1);
    shader->release();
}

TEST_F(ShaderTest, SectionOrder)
{
    const std::string vs = std::string("[GLSL_VERTEX_SHADER]\n") + kVertex;
    const std::string fs = std::string("[GLSL_FRAGMENT_SHADER]\n") + kFragment;
    struct Case {
        const char* name;
        std::string content;
        bool vertex, fragment;
        std::string fragmentSource;
    } cases[] = {
        {"vertex then fragment", vs + fs, true, true, "#line 6\n" + atEnd(kFragment)},
        {"fragment only", fs, false, true, "#line 1\n" + atEnd(kFragment)},
        {"vertex only", vs, true, false, ""},
        // The fragment section runs up to the vertex header and swallows it.
        {"fragment then vertex", fs + vs, false, true, std::string("#line 1\n") + kFragment},
        // A header with a trailing blank is an ordinary line.
        {"vertex header with trailing blank", std::string("[GLSL_VERTEX_SHADER] \n") + kVertex + fs, false, true,
         "#line 6\n" + atEnd(kFragment)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir.write("s.glsl", c.content);
        GLShader* shader = GLShader::create("s.glsl", "");
        EXPECT_EQ(shader->vertexShader != 0, c.vertex);
        EXPECT_EQ(shader->fragmentShader != 0, c.fragment);
        if (c.fragment)
            EXPECT_EQ(QELTest::shaderSource(shader->fragmentShader), c.fragmentSource);
        EXPECT_EQ(linkStatus(shader->program), 1);
        shader->release();
        EXPECT_NO_GL_ERROR();
    }
}

TEST_F(ShaderTest, LaterSectionOfAKindReplacesAndDeletesTheEarlier)
{
    const std::string vs = std::string("[GLSL_VERTEX_SHADER]\n") + kVertex;
    const std::string fs = std::string("[GLSL_FRAGMENT_SHADER]\n") + kFragment;
    const char* const kOtherFragment = "void main()\n{\n    gl_FragColor = vec4(0.5);\n}\n";
    const std::string otherFs = std::string("[GLSL_FRAGMENT_SHADER]\n") + kOtherFragment;
    struct Case {
        const char* name;
        std::string content;
        int objects;       // shaders and program that stay
        int fragmentLine;  // the line of the file where the kept fragment starts
    } cases[] = {
        // The first fragment section swallows the vertex header after it.
        {"fragment twice", fs + "[GLSL_VERTEX_SHADER]\n" + otherFs, 2, 8},
        // The line after the swallowed header is an ordinary line, so the
        // second vertex section needs a header of its own.
        {"both twice", vs + fs + "[GLSL_VERTEX_SHADER]\n" + vs + otherFs, 3, 18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir.write("s.glsl", c.content);
        const GLhandleARB first = nextObjectName();
        GLShader* shader = GLShader::create("s.glsl", "");
        EXPECT_EQ(QELTest::shaderSource(shader->fragmentShader),
                  "#line " + std::to_string(c.fragmentLine - 1) + "\n" + atEnd(kOtherFragment));
        GLhandleARB attached[4] = {};
        GLsizei count = 0;
        ext::glGetAttachedObjectsARB(shader->program, 4, &count, attached);
        EXPECT_EQ(count, c.objects - 1);
        EXPECT_EQ(liveObjects(first), c.objects);

        // A rebuild makes the same objects again and leaves none behind.
        shader->rebuild("s.glsl", "#define SPECULAR\n");
        EXPECT_EQ(liveObjects(first), c.objects);
        shader->release();
        EXPECT_EQ(liveObjects(first), 0);
        EXPECT_NO_GL_ERROR();
    }
}

TEST_F(ShaderTest, RebuildKeepsTheRecord)
{
    dir.write("s.glsl", std::string("[GLSL_VERTEX_SHADER]\n") + kVertex + "[GLSL_FRAGMENT_SHADER]\n" + kFragment);
    GLShader* shader = GLShader::create("s.glsl", "");
    const GLhandleARB oldProgram = shader->program;
    dir.write("s.glsl", std::string("[GLSL_FRAGMENT_SHADER]\n") + kFragment);
    shader->rebuild("s.glsl", "#define SPECULAR\n");
    EXPECT_EQ(shader->vertexShader, 0u);
    EXPECT_EQ(QELTest::shaderSource(shader->fragmentShader), "#define SPECULAR\n#line 1\n" + atEnd(kFragment));
    EXPECT_EQ(linkStatus(shader->program), 1);
    // The old program is gone: binding it now is an error.
    ext::glUseProgramObjectARB(oldProgram);
    EXPECT_NE(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    ext::glUseProgramObjectARB(shader->program);
    EXPECT_NO_GL_ERROR();
    ext::glUseProgramObjectARB(0);
    shader->release();
}

TEST_F(ShaderTest, FatalErrorLeavesNoObjectOrFileBehind)
{
    struct Case {
        const char* name;
        std::string content;
        const char* error;
    } cases[] = {
        // Both earlier sections compiled before the broken one is met.
        {"vertex", std::string("[GLSL_VERTEX_SHADER]\n") + kVertex + "[GLSL_FRAGMENT_SHADER]\n" + kFragment +
                       "[GLSL_VERTEX_SHADER]\n[GLSL_VERTEX_SHADER]\nbroken\n",
         "' vs compiling error: "},
        {"fragment", std::string("[GLSL_VERTEX_SHADER]\n") + kVertex + "[GLSL_FRAGMENT_SHADER]\nbroken\n",
         "' fs compiling error: "},
        {"link", "[GLSL_VERTEX_SHADER]\nvarying vec4 v;\nvoid main() { v = vec4(1.0); gl_Position = ftransform(); }\n"
                 "[GLSL_FRAGMENT_SHADER]\nvarying vec3 v;\nvoid main() { gl_FragColor = vec4(v, 1.0); }\n",
         "' shader linking error: "},
        // Nothing to compile: an empty file, or another file named by mistake.
        {"empty", "", "' holds no [GLSL_VERTEX_SHADER] or [GLSL_FRAGMENT_SHADER] section"},
        {"a material file", "pass Ambient\n{\nshader = bad.glsl\n}\n",
         "' holds no [GLSL_VERTEX_SHADER] or [GLSL_FRAGMENT_SHADER] section"},
        {"headers not alone on their lines or in another case",
         std::string("[GLSL_VERTEX_SHADER] \n") + kVertex + " [GLSL_FRAGMENT_SHADER]\n[glsl_fragment_shader]\n" +
             kFragment,
         "' holds no [GLSL_VERTEX_SHADER] or [GLSL_FRAGMENT_SHADER] section"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir.write("bad.glsl", c.content);
        const GLhandleARB first = nextObjectName();
        const int files = QELTest::openFileCount();
        const std::string message = QELTest::fatalErrorOf([] { GLShader::create("bad.glsl", ""); });
        EXPECT_NE(message.find(std::string("shader file 'bad.glsl") + c.error), std::string::npos) << message;
        EXPECT_EQ(liveObjects(first), 0);
        EXPECT_EQ(QELTest::openFileCount(), files);
        EXPECT_NO_GL_ERROR();
    }
}

TEST_F(ShaderTest, FatalErrors)
{
    EXPECT_EXIT(GLShader::create("missing.glsl", ""), testing::ExitedWithCode(1),
                "GLShader::create\\(\\) error: shader file 'missing.glsl' was not found");

    // The vertex error is reported first; the broken fragment text is never compiled.
    dir.write("vs.glsl", "[GLSL_VERTEX_SHADER]\nvoid main() { gl_Position = undeclaredVertexThing; }\n"
                         "[GLSL_FRAGMENT_SHADER]\nvoid main() { gl_FragColor = undeclaredFragmentThing; }\n");
    EXPECT_EXIT(GLShader::create("vs.glsl", ""), testing::ExitedWithCode(1),
                "GLShader::create\\(\\) error: shader file 'vs.glsl' vs compiling error: .*undeclaredVertexThing");

    dir.write("fs.glsl", std::string("[GLSL_VERTEX_SHADER]\n") + kVertex +
                             "[GLSL_FRAGMENT_SHADER]\nvoid main() { gl_FragColor = undeclaredFragmentThing; }\n");
    EXPECT_EXIT(GLShader::create("fs.glsl", ""), testing::ExitedWithCode(1),
                "GLShader::create\\(\\) error: shader file 'fs.glsl' fs compiling error: .*undeclaredFragmentThing");

    // The prelude is part of the compiled text, so its errors are the shader's.
    dir.write("ok.glsl", std::string("[GLSL_VERTEX_SHADER]\n") + kVertex);
    EXPECT_EXIT(GLShader::create("ok.glsl", "#error prelude broken\n"), testing::ExitedWithCode(1),
                "shader file 'ok.glsl' vs compiling error: .*prelude broken");

    // The driver's messages name lines of the file, whatever the prelude
    // holds and wherever the section starts (line 9 here, the fragment
    // section's third line; Mesa writes "0:line(column)").
    dir.write("lines.glsl", std::string("[GLSL_VERTEX_SHADER]\n") + kVertex +
                                "[GLSL_FRAGMENT_SHADER]\nvoid main()\n{\n    gl_FragColor = undeclaredOnLine9;\n}\n");
    EXPECT_EXIT(GLShader::create("lines.glsl", "#define SPECULAR\n#define SM_SHADOWS_PCF_3\n"),
                testing::ExitedWithCode(1), "'lines.glsl' fs compiling error: 0:9\\(.*undeclaredOnLine9");
    dir.write("vlines.glsl", "\n\n[GLSL_VERTEX_SHADER]\nvoid main()\n{\n    gl_Position = undeclaredOnLine6;\n}\n");
    EXPECT_EXIT(GLShader::create("vlines.glsl", "#define SPECULAR\n"), testing::ExitedWithCode(1),
                "'vlines.glsl' vs compiling error: 0:6\\(.*undeclaredOnLine6");

    dir.write("link.glsl", "[GLSL_VERTEX_SHADER]\nvarying vec4 v;\nvoid main() { v = vec4(1.0); gl_Position = "
                           "ftransform(); }\n[GLSL_FRAGMENT_SHADER]\nvarying vec3 v;\nvoid main() { gl_FragColor = "
                           "vec4(v, 1.0); }\n");
    EXPECT_EXIT(GLShader::create("link.glsl", ""), testing::ExitedWithCode(1),
                "GLShader::create\\(\\) error: shader file 'link.glsl' shader linking error: .+");
}
