// Engine start-up, the frame loop and shut-down, on a real window.
#include "core/config.h"
#include "core/engine.h"
#include "core/log.h"
#include "gl/gl.h"
#include "gl/gl_system.h"
#include "gl/screenshot.h"
#include "math/matrix.h"
#include "platform/window_system.h"
#include "support/test_support.h"
#ifndef _WIN32
#include "support/x_support.h"
#endif

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <sys/stat.h>
#ifndef _WIN32
#include <unistd.h>
#endif

using namespace QELEngine;

namespace {

int g_updates = 0;
int g_overlays = 0;

void countUpdateAndStop()
{
    ++g_updates;
    glClearColor(1, 0, 0, 1); // the loop's clear after this callback shows it
    Engine::get()->running = false;
}

void countOverlay()
{
    ++g_overlays;
}

void countOverlayAndStop()
{
    ++g_overlays;
    Engine::get()->running = false;
}

void countUpdate()
{
    ++g_updates;
}

} // namespace

TEST(EngineStartup, LogHoldsBannerThenCreationBlocksInOrder)
{
    QEL_REQUIRE_DISPLAY();
    QELTest::TempDir dir;
    dir.write(kLogFileName, "left over from an earlier run\n");
    QELTest::startEngine();

    const auto lines = QELTest::readLines(kLogFileName);
    ASSERT_GE(lines.size(), 16u);
    const char* expectedHead[] = {"QEL engine 0.2.8", "", "WindowSystem::create()", "{", "}", "",
                                  "GLSystem::create()", "{"};
    for (std::size_t i = 0; i < 8; ++i)
        EXPECT_EQ(lines[i], expectedHead[i]) << "line " << i;

    // The GL block: ten lines, labels padded to 16 characters.
    const char* labels[] = {"Vendor:         ", "Renderer:       ", "Version:        ",
                            "Extensions:     ", "Texture units:  ", "Max anisotropy: "};
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(lines[8 + i].rfind(labels[i], 0), 0u) << lines[8 + i];
        EXPECT_GT(lines[8 + i].size(), 16u) << "empty value: " << lines[8 + i];
    }
    EXPECT_EQ(lines[8], "Vendor:         " + GLSystem::getVendor());
    EXPECT_EQ(lines[11], "Extensions:     " + GLSystem::getExtensions());
    GLint units = 0;
    glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS_ARB, &units);
    EXPECT_EQ(lines[12], "Texture units:  " + std::to_string(units));
    EXPECT_EQ(lines[14], "}");
    EXPECT_EQ(lines[15], "");

    // Every system writes one block, in creation order, each closed by "}"
    // and an empty line.
    std::vector<std::string> blocks;
    for (std::size_t i = 2; i < lines.size(); ++i) {
        if (lines[i].size() > 10 && lines[i].compare(lines[i].size() - 10, 10, "::create()") == 0) {
            blocks.push_back(lines[i]);
            ASSERT_LT(i + 1, lines.size());
            EXPECT_EQ(lines[i + 1], "{") << lines[i];
        }
    }
    const std::vector<std::string> expectedBlocks = {"WindowSystem::create()", "GLSystem::create()",
                                                     "ALSystem::create()", "ILSystem::create()",
                                                     "PhysSystem::create()"};
    EXPECT_EQ(blocks, expectedBlocks);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "}");
    EXPECT_EQ(lines.back(), "");
    EXPECT_TRUE(Engine::get()->running);
}

TEST(EngineStartup, SecondCreateChangesNothing)
{
    QEL_REQUIRE_DISPLAY();
    QELTest::TempDir dir;
    QELTest::startEngine();
    Engine* engine = Engine::get();
    const std::string log = QELTest::readFile(kLogFileName);

    EXPECT_EQ(Engine::create(), engine);
    EXPECT_EQ(QELTest::readFile(kLogFileName), log); // neither emptied nor written again
    WindowSystem* window = WindowSystem::create(999, 777, 16, 16, true);
    EXPECT_EQ(window, engine->windowSystem);
    EXPECT_EQ(window->width, 320);
    EXPECT_EQ(window->height, 240);
    EXPECT_FALSE(window->fullscreen);
    EXPECT_EQ(GLSystem::create(), engine->glSystem);
}

TEST(EngineStartup, MissingColourAndDepthBitsStillReachTheWindow)
{
    QEL_REQUIRE_DISPLAY();
    QELTest::TempDir dir;
    dir.write("qel_conf.txt", "window_width = 320\nwindow_height = 240\nlight_specular = 1\n");
    Engine* engine = Engine::create();
    ASSERT_NE(engine->windowSystem, nullptr);
    EXPECT_EQ(engine->windowSystem->width, 320);
    EXPECT_EQ(engine->windowSystem->colorBits, 0); // the closest format the platform has
    EXPECT_EQ(engine->windowSystem->depthBits, 0);
    EXPECT_FALSE(engine->windowSystem->fullscreen);
    const auto lines = QELTest::readLines(kLogFileName);
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[2], "WindowSystem::create()");
}

// A size that is missing or not a number used to read as 0: a window of one
// pixel and a clean log. Each case ends before any window is made.
TEST(EngineStartup, WindowSettingsThatCannotWorkAreFatalAndNamed)
{
    const std::string size = "window_width = 320\nwindow_height = 240\n";
    const std::string widthRange = "expected a whole number from 1 to 16384";
    const std::string bitsRange = "expected a whole number from 0 to 32";
    const char kBinary[] = {'\x7f', 'E', 'L', 'F', 2, 1, 0, 0, ' ', '\xff', '\n', '\xfe', 0, 1};
    struct Case {
        std::string config;
        std::string message; // after "Engine::create() error: "
        bool whole = false;  // the message ends there
    } cases[] = {
        {"", "'qel_conf.txt' has no 'window_width' setting; it needs a line 'window_width = ' followed by "
             "a whole number from 1 to 16384"},
        {std::string(kBinary, sizeof kBinary), "'qel_conf.txt' has no 'window_width' setting"},
        // The line the user meant is named.
        {"window_width=1024\nwindow_height = 768\n",
         "'qel_conf.txt' has no 'window_width' setting; it needs a line 'window_width = ' followed by "
         "a whole number from 1 to 16384 (line 1, 'window_width=1024', was ignored: its key, separator and "
         "value must be separated by spaces)"},
        {"window_height = 768\n\twindow_width\t=\t1024\n",
         "'qel_conf.txt' has no 'window_width' setting; it needs a line 'window_width = ' followed by "
         "a whole number from 1 to 16384 (line 2, '\\twindow_width\\t=\\t1024', was ignored"},
        // A skipped line of another key is not named.
        {"window_widths=1024\nwindow_height = 768\n",
         "'qel_conf.txt' has no 'window_width' setting; it needs a line 'window_width = ' followed by "
         "a whole number from 1 to 16384",
         true},
        {"window_width =\nwindow_height = 768\n", "'qel_conf.txt' has no 'window_width' setting"},
        {"window_width = 320\n", "'qel_conf.txt' has no 'window_height' setting"},
        {"window_width = abc\nwindow_height = 240\n", "'qel_conf.txt': 'window_width' is 'abc', " + widthRange},
        {"window_width = 12px\nwindow_height = 240\n",
         "'qel_conf.txt': 'window_width' is '12px', " + widthRange},
        {"window_width = 0\nwindow_height = 240\n", "'qel_conf.txt': 'window_width' is '0', " + widthRange},
        {"window_width = -320\nwindow_height = 240\n",
         "'qel_conf.txt': 'window_width' is '-320', " + widthRange},
        {"window_width = 16385\nwindow_height = 240\n",
         "'qel_conf.txt': 'window_width' is '16385', " + widthRange},
        {"window_width = 99999999999999999999\nwindow_height = 240\n",
         "'qel_conf.txt': 'window_width' is '99999999999999999999', " + widthRange},
        {"window_width = 3.5e2\nwindow_height = 240\n",
         "'qel_conf.txt': 'window_width' is '3.5e2', " + widthRange},
        {"window_width = +\nwindow_height = 240\n", "'qel_conf.txt': 'window_width' is '+', " + widthRange},
        {"window_width = 320\nwindow_height = 1e3\n",
         "'qel_conf.txt': 'window_height' is '1e3', " + widthRange},
        // The first of duplicates is the one read, and the one named.
        {"window_width = x\nwindow_width = 320\nwindow_height = 240\n",
         "'qel_conf.txt': 'window_width' is 'x', " + widthRange},
        {size + "window_bpp = 64\n", "'qel_conf.txt': 'window_bpp' is '64', " + bitsRange},
        // Would wrap to 32 in the descriptor's byte.
        {size + "window_bpp = 288\n", "'qel_conf.txt': 'window_bpp' is '288', " + bitsRange},
        {size + "window_bpp = true\n", "'qel_conf.txt': 'window_bpp' is 'true', " + bitsRange},
        {size + "window_bpp = 32\nwindow_zdepth = -1\n", "'qel_conf.txt': 'window_zdepth' is '-1', " + bitsRange},
        {size + "window_zdepth = 24bits\n", "'qel_conf.txt': 'window_zdepth' is '24bits', " + bitsRange},
        // A value is quoted with its control bytes spelled out (a NUL used
        // to cut the message short), and cut when long (5 MB of it used to
        // fill the box, the log and the terminal).
        {std::string("window_width = 10\0" "20\nwindow_height = 240\n", 41),
         "'qel_conf.txt': 'window_width' is '10\\x0020', " + widthRange, true},
        {"window_width = " + std::string(5000000, '7') + "\nwindow_height = 240\n",
         "'qel_conf.txt': 'window_width' is '" + std::string(120, '7') + "...', " + widthRange, true},
        // A UTF-8 byte-order mark before the first key, as Windows editors write.
        {"\xEF\xBB\xBFwindow_width = 10x\nwindow_height = 240\n",
         "'qel_conf.txt': 'window_width' is '10x', " + widthRange, true},
    };
    for (const Case& c : cases) {
        QELTest::TempDir dir;
        dir.write("qel_conf.txt", c.config);
        // A regular expression: the message's own characters are matched literally.
        std::string pattern;
        for (const char ch : "Engine::create() error: " + c.message) {
            if (std::string("\\^$.|?*+()[]{}").find(ch) != std::string::npos)
                pattern += '\\';
            pattern += ch;
        }
        EXPECT_EXIT(Engine::create(), testing::ExitedWithCode(1), pattern) << c.config;
        if (testing::internal::InDeathTestChild())
            continue; // the child that ran an earlier case left no log here
        const auto lines = QELTest::readLines(kLogFileName);
        ASSERT_FALSE(lines.empty()) << c.config;
        EXPECT_EQ(lines.back().rfind("Engine::create() error: " + c.message, 0), 0u) << lines.back();
        if (c.whole)
            EXPECT_EQ(lines.back(), "Engine::create() error: " + c.message);
        EXPECT_EQ(QELTest::readFile(kLogFileName).find("WindowSystem::create()"), std::string::npos) << c.config;
    }

    // The line that lost a key says why in the log before the error does.
    QELTest::TempDir dir;
    dir.write("qel_conf.txt", "window_width=1024\nwindow_height = 768\n");
    EXPECT_EXIT(Engine::create(), testing::ExitedWithCode(1), "no 'window_width' setting");
    const auto lines = QELTest::readLines(kLogFileName);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2].rfind("Config::create() warning: 'qel_conf.txt' line 1 ignored", 0), 0u) << lines[2];
}

TEST(EngineStartup, WindowSettingsThatWorkOpenTheWindowAsBefore)
{
    QEL_REQUIRE_DISPLAY();
    struct Case {
        std::string config;
        int width, height, colorBits, depthBits;
    } cases[] = {
        {"window_width = 320 pixels\nwindow_height = 240\nwindow_bpp = 16\nwindow_zdepth = 16\n", 320, 240, 16, 16},
        {"window_width = +320\nwindow_height = 0240\nwindow_bpp = 0\nwindow_zdepth = 0\n", 320, 240, 0, 0},
        // A value with a tab or a carriage return after it, as a file from
        // another system has.
        {"window_width = 320\t\nwindow_height = 240\r\nwindow_bpp = 32\r\nwindow_zdepth = 32", 320, 240, 32, 32},
        {"window_width = 1\nwindow_height = 1\n", 1, 1, 0, 0},
    };
    for (const Case& c : cases) {
        QELTest::TempDir dir;
        dir.write("qel_conf.txt", c.config);
        // Engine::create makes its systems once per process: in a child.
        EXPECT_EXIT(
            {
                const WindowSystem* ws = Engine::create()->windowSystem;
                std::exit(ws->width == c.width && ws->height == c.height && ws->colorBits == c.colorBits &&
                                  ws->depthBits == c.depthBits
                              ? 0
                              : 2);
            },
            testing::ExitedWithCode(0), "")
            << c.config;
    }
}

TEST(EngineStartup, WindowLargerThanTheDriverDrawsIsNamed)
{
    struct Case {
        int width, height, maxWidth, maxHeight;
        std::string message;
    } cases[] = {
        {1024, 768, 16384, 16384, ""},
        {8192, 8192, 8192, 8192, ""},
        {8193, 600, 8192, 8192,
         "Engine::create() error: 'qel_conf.txt': 'window_width' is 8193, but the graphics driver draws at most "
         "8192 pixels; expected a whole number from 1 to 8192"},
        {800, 5000, 8192, 4096,
         "Engine::create() error: 'qel_conf.txt': 'window_height' is 5000, but the graphics driver draws at most "
         "4096 pixels; expected a whole number from 1 to 4096"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(windowSizeBeyondDriver(c.width, c.height, c.maxWidth, c.maxHeight), c.message)
            << c.width << " x " << c.height;
}

TEST(EngineStartup, MissingConfigurationIsFatal)
{
    QELTest::TempDir dir;
    EXPECT_EXIT(Engine::create(), testing::ExitedWithCode(1),
                "Config::create\\(\\) error: config file 'qel_conf.txt' not found");
    const auto lines = QELTest::readLines(kLogFileName);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "QEL engine 0.2.8");
    EXPECT_EQ(lines[2], "Config::create() error: config file 'qel_conf.txt' not found");
}

TEST(GLSystemTest, ExtensionsMatchWholeWordsExactly)
{
    QEL_REQUIRE_DISPLAY();
    QELTest::TempDir dir;
    QELTest::startEngine();
    ASSERT_TRUE(GLSystem::isExtensionSupported("GL_ARB_vertex_shader"));
    EXPECT_FALSE(GLSystem::isExtensionSupported("GL_ARB_vertex"));        // a prefix
    EXPECT_FALSE(GLSystem::isExtensionSupported("gl_arb_vertex_shader")); // case matters
    EXPECT_FALSE(GLSystem::isExtensionSupported(""));
    EXPECT_TRUE(GLSystem::isExtensionSupported("GL_EXT_texture_filter_anisotropic"));
}

TEST(GLSystemTest, MissingExtensionIsFatalAfterTheDriverStrings)
{
    QEL_REQUIRE_DISPLAY();
    QELTest::TempDir dir;
    QELTest::startEngine();
    EXPECT_EXIT(GLSystem::requireExtension("GL_QEL_imaginary_extension"), testing::ExitedWithCode(1),
                "GLSystem::requireExtension\\(\\) error: your video card does not support "
                "GL_QEL_imaginary_extension");
    const auto lines = QELTest::readLines(kLogFileName);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(),
              "GLSystem::requireExtension() error: your video card does not support GL_QEL_imaginary_extension");
    EXPECT_NE(QELTest::readFile(kLogFileName).find("Vendor:         "), std::string::npos);
}

// A driver that lacks one of the eight: the start-up names the one missing,
// after the driver strings. (Mesa's own extension override takes out whole
// families at once, so the driver is made to lack exactly one here.)
TEST(GLSystemTest, EachRequiredExtensionMissingIsNamedAtStartUp)
{
    QEL_REQUIRE_DISPLAY();
    const char* const required[] = {
        "GL_ARB_vertex_shader",        "GL_ARB_fragment_shader",      "GL_ARB_shader_objects",
        "GL_ARB_shading_language_100", "GL_ARB_vertex_buffer_object", "GL_EXT_framebuffer_object",
        "GL_ARB_occlusion_query",      "GL_EXT_texture_filter_anisotropic",
    };
    for (const char* name : required) {
        QELTest::TempDir dir;
        const std::string message = std::string("GLSystem::requireExtension() error: your video card does not support ") + name;
        EXPECT_EXIT(
            {
                GLSystem::hideExtension(name);
                QELTest::startEngine();
            },
            testing::ExitedWithCode(1),
            std::string("GLSystem::requireExtension\\(\\) error: your video card does not support ") + name);
        if (testing::internal::InDeathTestChild())
            continue;
        const auto lines = QELTest::readLines(kLogFileName);
        ASSERT_FALSE(lines.empty()) << name;
        EXPECT_EQ(lines.back(), message);
        const std::string log = QELTest::readFile(kLogFileName);
        EXPECT_NE(log.find("Version:        "), std::string::npos) << name;
        EXPECT_EQ(log.find(std::string(" ") + name + " "), std::string::npos) << name << " still in the logged string";
    }
}

// A driver of OpenGL 2.0 (with every extension the engine needs) refused
// the versioned context the platform asked for: no window at all.
#ifndef _WIN32 // Not on Windows: the override is Mesa's, read by the Linux driver.
TEST(GLSystemTest, DriverOlderThanTheContextAskedForStillRuns)
{
    QEL_REQUIRE_DISPLAY();
    QELTest::TempDir dir;
    setenv("MESA_GL_VERSION_OVERRIDE", "2.0", 1);
    QELTest::startEngine();
    unsetenv("MESA_GL_VERSION_OVERRIDE");
    EXPECT_EQ(GLSystem::getVersion().rfind("2.0", 0), 0u) << GLSystem::getVersion();
    const std::string log = QELTest::readFile(kLogFileName);
    EXPECT_NE(log.find("Context:    the driver refused OpenGL 2.1 (compatibility profile) ("), std::string::npos) << log;
    EXPECT_NE(log.find("); using the version it offers\n"), std::string::npos) << log;
}
#endif

TEST(GLSystemTest, FixedStateProjectionAndEntryPoints)
{
    QEL_REQUIRE_DISPLAY();
    QELTest::TempDir dir;
    QELTest::startEngine();

    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    GLint value = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &value);
    EXPECT_EQ(value, GL_LEQUAL);
    glGetIntegerv(GL_CULL_FACE_MODE, &value);
    EXPECT_EQ(value, GL_BACK);
    glGetIntegerv(GL_FRONT_FACE, &value);
    EXPECT_EQ(value, GL_CCW);
    glGetIntegerv(GL_PACK_ALIGNMENT, &value);
    EXPECT_EQ(value, 1);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &value);
    EXPECT_EQ(value, 1);
    glGetIntegerv(GL_PERSPECTIVE_CORRECTION_HINT, &value);
    EXPECT_EQ(value, GL_NICEST);
    glGetIntegerv(GL_MATRIX_MODE, &value);
    EXPECT_EQ(value, GL_MODELVIEW);
    EXPECT_EQ(GLSystem::get()->textureFilter, 4);
    EXPECT_EQ(GLSystem::get()->textureAnisotropy, 0);

    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 320);
    EXPECT_EQ(viewport[3], 240);
    Mat4 projection;
    glGetFloatv(GL_PROJECTION_MATRIX, projection.data());
    const Mat4 expected = perspectiveMatrix(60, 320.0f / 240.0f, 1, 500);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(projection[i], expected[i], 1e-6f) << i;

    // A minimised window: height 0 is taken as 1.
    GLSystem::reshape(640, 0);
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 640);
    EXPECT_EQ(viewport[3], 1);
    glGetFloatv(GL_PROJECTION_MATRIX, projection.data());
    EXPECT_NEAR(projection[0], std::sqrt(3.0f) / 640, 1e-6f);

    // Every entry point the engine calls was resolved.
    for (int i = 0; i < ext::kEntryPointCount; ++i)
        EXPECT_NE(*ext::kEntryPoints[i].slot, nullptr) << ext::kEntryPoints[i].name;
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

#ifndef _WIN32 // Not on Windows: reads the window's pixel back from the X server.
TEST(EngineLoop, StoppingInTheUpdateCallbackFinishesThatFrame)
{
    QEL_REQUIRE_DISPLAY();
    QELTest::TempDir dir;
    QELTest::startEngine();
    const unsigned long window = QELTest::waitForWindow("QEL engine", getpid());
    ASSERT_NE(window, 0u);
    Engine* engine = Engine::get();
    engine->updateCallback = countUpdateAndStop;
    engine->updateEnabled = true;
    engine->overlayCallback = countOverlay;
    engine->overlayEnabled = true;
    engine->run();

    EXPECT_EQ(g_updates, 1);
    EXPECT_EQ(g_overlays, 1); // the frame went on after `running` was cleared
    // ... and was cleared with the colour the callback set, then swapped
    // onto the screen.
    EXPECT_EQ(QELTest::windowPixel(window, 10, 10), 0xFF0000);
}
#endif

TEST(EngineLoop, DisabledCallbacksAreNotCalled)
{
    QEL_REQUIRE_DISPLAY();
    QELTest::TempDir dir;
    QELTest::startEngine();
    Engine* engine = Engine::get();
    EXPECT_FALSE(engine->updateEnabled);
    EXPECT_FALSE(engine->overlayEnabled);
    engine->updateCallback = countUpdate; // set but not enabled
    engine->overlayCallback = countOverlayAndStop;
    engine->overlayEnabled = true;
    engine->run();
    EXPECT_EQ(g_updates, 0);
    EXPECT_EQ(g_overlays, 1);
}

#ifndef _WIN32 // Not on Windows: looks for the window on the X server.
TEST(EngineLoop, DestroyReleasesTheWindow)
{
    QEL_REQUIRE_DISPLAY();
    QELTest::TempDir dir;
    QELTest::startEngine();
    const int pid = getpid();
    ASSERT_NE(QELTest::waitForWindow("QEL engine", pid), 0u);

    Engine* engine = Engine::get();
    engine->destroy();
    EXPECT_EQ(WindowSystem::get(), nullptr);
    EXPECT_EQ(GLSystem::get(), nullptr);
    EXPECT_EQ(QELTest::waitForWindow("QEL engine", pid, 1), 0u);
    delete engine;
    // The shut-down is logged as a block whose end follows the last release.
    const auto lines = QELTest::readLines(kLogFileName);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(lines.end() - 4, lines.end()),
              (std::vector<std::string>{"Engine::destroy()", "{", "}", ""}));
}
#endif

namespace {

// Occurrences of `what` in `text`.
[[maybe_unused]] int countOf(const std::string& text, const std::string& what)
{
    int count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++count;
    return count;
}

} // namespace

#ifndef _WIN32 // Not on Windows: needs /dev/full and symbolic links.
// A full disk used to leave a truncated picture behind and the log saying
// it was saved: the stream's buffer took the bytes, and the failed write at
// the close went unchecked.
TEST(Screenshot, FileThatCannotBeWrittenWholeIsRemovedAndNamed)
{
    QEL_REQUIRE_DISPLAY();
    QELTest::TempDir dir;
    QELTest::startEngine();
    ASSERT_EQ(symlink("/dev/full", "full.png"), 0);
    struct Case {
        std::string path;
        std::string error; // "" when the file is written
    } cases[] = {
        {"shot.png", ""},
        {"full.png", "the file could not be written: No space left on device"},
        {"missing/shot.png", "cannot open the file for writing: No such file or directory"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(saveScreenshot(c.path, error), c.error.empty()) << c.path;
        EXPECT_EQ(error, c.error) << c.path;
    }
    const std::string png = QELTest::readFile("shot.png");
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png.compare(0, 8, "\x89PNG\r\n\x1a\n"), 0);
    EXPECT_EQ(png.compare(png.size() - 8, 4, "IEND"), 0); // complete
    struct stat entry;
    EXPECT_NE(lstat("full.png", &entry), 0) << "the partial file is left behind";
    EXPECT_EQ(stat("/dev/full", &entry), 0) << "what the link named is not removed";

    // A picture too large for the stream's buffer fails at a write, not at
    // the close.
    std::vector<unsigned char> noise(512 * 512 * 3);
    unsigned seed = 1;
    for (unsigned char& byte : noise)
        byte = static_cast<unsigned char>((seed = seed * 1103515245u + 12345u) >> 16);
    ASSERT_EQ(symlink("/dev/full", "large.png"), 0);
    std::string error;
    EXPECT_FALSE(writeScreenshotPng("large.png", noise.data(), 512, 512, error));
    EXPECT_EQ(error, "the file could not be written: No space left on device");
    EXPECT_NE(lstat("large.png", &entry), 0);
    EXPECT_TRUE(writeScreenshotPng("large_ok.png", noise.data(), 512, 512, error));
    EXPECT_GT(QELTest::readFile("large_ok.png").size(), noise.size() / 2);
}
#endif

#ifndef _WIN32 // Not on Windows: Windows cannot remove the working directory of a running process.
// A working directory that cannot be written (here: one that is gone) used
// to lose the log and every screenshot without a word.
TEST(EngineLoop, ScreenshotAndLogThatCannotBeWrittenAreReportedOnStandardError)
{
    QEL_REQUIRE_DISPLAY();
    QELTest::TempDir dir;
    QELTest::startEngine();
    Engine* engine = Engine::get();
    engine->updateCallback = countUpdateAndStop;
    engine->updateEnabled = true;
    std::filesystem::remove_all(dir.path());

    testing::internal::CaptureStderr();
    engine->requestScreenshot();
    engine->run();
    logMessage("one more line that is lost");
    const std::string errors = testing::internal::GetCapturedStderr();

    EXPECT_EQ(countOf(errors, "Engine::takeScreenshot() error: 'screenshot_"), 1) << errors;
    EXPECT_EQ(countOf(errors, ".png': cannot open the file for writing: No such file or directory\n"), 1) << errors;
    // Once, however many lines are lost.
    EXPECT_EQ(countOf(errors, "logMessage() error: cannot write the log 'qel_log.txt': No such file or directory"), 1)
        << errors;
}
#endif
