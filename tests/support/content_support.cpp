/*
 * Starts the engine parts that content tests need, makes their images through a shell command and
 * reads back GL state.
 */
#include "support/content_support.h"

#include "gl/il_system.h"
#include "scene/resource_manager.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace QELTest {

void startContentEngine(const std::string& extraConfig)
{
    startEngine(extraConfig);
    QELEngine::ILSystem::create();
    QELEngine::ResourceManager::create();
}

void makeImage(const std::string& arguments, const std::string& path)
{
    // Drops a format prefix to get the real file: "BMP3:out/a.bmp" has its colon at 4, so the name
    // starts at 5 and "out" is created.
    const std::string file = path.substr(path.find(':') == std::string::npos ? 0 : path.find(':') + 1);
    const std::filesystem::path parent = std::filesystem::path(file).parent_path();
    if (!parent.empty())
        std::filesystem::create_directories(parent);
    std::string output;
    const int code = shell("convert " + arguments + " '" + path + "' 2>&1", &output);
    ASSERT_EQ(code, 0) << "convert " << arguments << " " << path << ": " << output;
}

std::string glErrorText()
{
    // Reading the error also clears it, so a second call reports only what came later.
    const GLenum error = glGetError();
    if (error == GL_NO_ERROR)
        return "";
    char text[32];
    std::snprintf(text, sizeof text, "GL error 0x%04X", error);
    return text;
}

std::string shaderSource(GLhandleARB shader)
{
    char buffer[8192] = {};
    GLsizei length = 0;
    QELEngine::ext::glGetShaderSourceARB(shader, sizeof buffer, &length, buffer);
    return std::string(buffer, static_cast<size_t>(length));
}

void ContentTest::SetUp()
{
    QEL_REQUIRE_DISPLAY();
    startContentEngine(extraConfig());
}

void ContentTest::TearDown()
{
    // GoogleTest runs TearDown after a skipped SetUp too, when no GL context was made to ask.
    if (haveDisplay())
        EXPECT_NO_GL_ERROR();
}

} // namespace QELTest
