// Window creation in windowed and fullscreen mode, on the test display.
#include "core/engine.h"
#include "core/log.h"
#include "gl/gl.h"
#include "platform/win32.h"
#include "platform/window_system.h"
#include "support/test_support.h"
#include "support/x_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <vector>

using namespace QELEngine;

namespace {

struct Geometry {
    int width = -1, height = -1;
};

Geometry windowGeometry(unsigned long window)
{
    const std::string text = QELTest::xdotool("getwindowgeometry --shell " + std::to_string(window));
    Geometry g;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (line.rfind("WIDTH=", 0) == 0)
            g.width = std::stoi(line.substr(6));
        if (line.rfind("HEIGHT=", 0) == 0)
            g.height = std::stoi(line.substr(7));
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    return g;
}

Engine* startWith(const std::string& config)
{
    std::ofstream("qel_conf.txt") << config;
    return Engine::create();
}

} // namespace

TEST(WindowCreation, WindowedClientAreaIsTheRequestedSize)
{
    QEL_REQUIRE_DISPLAY();
    QELTest::TempDir dir;
    Engine* engine = startWith(QELTest::windowConfig(800, 600));
    const unsigned long window = QELTest::waitForWindow("QEL engine", getpid());
    ASSERT_NE(window, 0u);
    const Geometry g = windowGeometry(window);
    EXPECT_EQ(g.width, 800);
    EXPECT_EQ(g.height, 600);
    EXPECT_EQ(engine->windowSystem->width, 800);
    EXPECT_EQ(engine->windowSystem->height, 600);

    // The outer rectangle of an overlapped window is larger by frame and caption.
    win32::RECT rect{0, 0, 800, 600};
    win32::AdjustWindowRectEx(&rect, win32::WS_OVERLAPPEDWINDOW, win32::FALSE,
                              win32::WS_EX_APPWINDOW | win32::WS_EX_WINDOWEDGE);
    EXPECT_LT(rect.left, 0);
    EXPECT_LT(rect.top, rect.left); // the caption is above
    EXPECT_GT(rect.right, 800);
    EXPECT_GT(rect.bottom, 600);
    win32::RECT popup{0, 0, 800, 600};
    win32::AdjustWindowRectEx(&popup, win32::WS_POPUP, win32::FALSE, win32::WS_EX_APPWINDOW);
    EXPECT_EQ(popup.left, 0);
    EXPECT_EQ(popup.bottom, 600);

    // The log block of a successful creation is exactly four lines.
    const auto lines = QELTest::readLines(kLogFileName);
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[2], "WindowSystem::create()");
    EXPECT_EQ(lines[3], "{");
    EXPECT_EQ(lines[4], "}");
    EXPECT_EQ(lines[5], "");
}

TEST(WindowCreation, FullscreenModeTheDisplayCannotTakeGivesANormalWindow)
{
    QEL_REQUIRE_DISPLAY();
    QELTest::TempDir dir;
    // The test display runs at 1280 x 1024 only.
    Engine* engine = startWith(QELTest::windowConfig(800, 600, true));
    const unsigned long window = QELTest::waitForWindow("QEL engine", getpid());
    ASSERT_NE(window, 0u);
    EXPECT_TRUE(engine->windowSystem->fullscreen); // requested, though not granted
    const Geometry g = windowGeometry(window);
    EXPECT_EQ(g.width, 800);
    EXPECT_EQ(g.height, 600);
    EXPECT_TRUE(engine->running);

    // Shut-down raises the cursor count once in fullscreen mode: it was 0.
    engine->destroy();
    EXPECT_EQ(win32::ShowCursor(win32::FALSE), 0);
    delete engine;
}

TEST(WindowCreation, FullscreenModeTheDisplayTakesCoversTheScreen)
{
    QEL_REQUIRE_DISPLAY();
    QELTest::TempDir dir;
    Engine* engine = startWith(QELTest::windowConfig(1280, 1024, true));
    const unsigned long window = QELTest::waitForWindow("QEL engine", getpid());
    ASSERT_NE(window, 0u);
    const Geometry g = windowGeometry(window);
    EXPECT_EQ(g.width, 1280);
    EXPECT_EQ(g.height, 1024);
    int x = -1, y = -1;
    QELTest::windowPosition(window, x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(engine->windowSystem->width, 1280);
}

TEST(WindowCreation, PixelFormatFollowsTheSettings)
{
    QEL_REQUIRE_DISPLAY();
    QELTest::TempDir dir;
    startWith(QELTest::windowConfig(320, 240)); // 32 colour bits, 24 depth bits
    GLint depthBits = 0, redBits = 0, doubleBuffer = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    glGetIntegerv(GL_RED_BITS, &redBits);
    glGetIntegerv(GL_DOUBLEBUFFER, &doubleBuffer);
    EXPECT_GE(depthBits, 24);
    EXPECT_EQ(redBits, 8);
    EXPECT_TRUE(doubleBuffer);

    // Descriptors that no format can serve.
    win32::PIXELFORMATDESCRIPTOR pfd{};
    pfd.nSize = sizeof pfd;
    pfd.nVersion = 1;
    pfd.dwFlags = win32::PFD_DRAW_TO_WINDOW | win32::PFD_DOUBLEBUFFER; // no OpenGL
    EXPECT_EQ(win32::ChoosePixelFormat(WindowSystem::get()->deviceContext, &pfd), 0);
    pfd.dwFlags |= win32::PFD_SUPPORT_OPENGL;
    pfd.iPixelType = 1; // colour-index
    EXPECT_EQ(win32::ChoosePixelFormat(WindowSystem::get()->deviceContext, &pfd), 0);
    // A window's format is set once.
    pfd.iPixelType = win32::PFD_TYPE_RGBA;
    const int format = win32::ChoosePixelFormat(WindowSystem::get()->deviceContext, &pfd);
    ASSERT_NE(format, 0);
    EXPECT_EQ(win32::SetPixelFormat(WindowSystem::get()->deviceContext, format, &pfd), win32::FALSE);
}

// Closing the window used to end the process on the spot: no shut-down
// block in the log, and OpenAL complaining about the device left open.
TEST(WindowCreation, ClosingTheWindowShutsDownInOrderWithCodeZero)
{
    QEL_REQUIRE_DISPLAY();
    QELTest::TempDir dir;
    // The demo loads its content right after the window opens, and its
    // renderer needs the shadow maps' size.
    dir.write("qel_conf.txt", QELTest::windowConfig(320, 240) + "light_shadowsize = 512\n");
    dir.linkRepositoryData();
    // Sanitized, a run that shuts down in order ends with two blocks of 56
    // bytes calloc'ed by a system library, with no frame of ours on their
    // stacks; the demo's run left by Exit has them too (test_demo). Runs
    // that end at once (fatal errors) are still checked for leaks.
    std::vector<std::string> environment;
    if (const char* asan = std::getenv("ASAN_OPTIONS"))
        environment.push_back(std::string("ASAN_OPTIONS=") + asan + ":detect_leaks=0");
    QELTest::Process qel({QEL_BINARY}, dir.path(), environment);
    const unsigned long window = QELTest::waitForWindow("QEL engine", qel.pid());
    ASSERT_NE(window, 0u);
    // The request waits in the queue until the first frame pumps it.
    QELTest::requestClose(window);
    const QELTest::ProcessResult result = qel.wait(60);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(result.output.find("device not closed"), std::string::npos) << result.output;
    const auto log = QELTest::readLines(dir.path() + "/" + kLogFileName);
    ASSERT_GE(log.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(log.end() - 4, log.end()),
              (std::vector<std::string>{"Engine::destroy()", "{", "}", ""}))
        << "the shut-down block closes the log";
}

namespace {
// Sends the window a close request and runs the loop, which must end after
// the frame that saw it (at most 200 frames, in case it never does).
void closeAndRun()
{
    Engine* engine = Engine::get();
    const unsigned long window = QELTest::waitForWindow("QEL engine", getpid());
    ASSERT_NE(window, 0u);
    QELTest::requestClose(window);
    QELTest::settle();
    static int frames;
    frames = 0;
    engine->updateCallback = [] {
        if (++frames >= 200)
            Engine::get()->running = false;
    };
    engine->updateEnabled = true;
    engine->run();
    EXPECT_EQ(frames, 1) << "the frame that saw the close still runs, and no other";
    EXPECT_TRUE(engine->windowSystem->closeRequested);
}
} // namespace

// The close request through the platform layer, in this process.
TEST(WindowCreation, CloseRequestEndsTheLoopAfterItsFrame)
{
    QEL_REQUIRE_DISPLAY();
    QELTest::TempDir dir;
    QELTest::startEngine();
    closeAndRun();
}

// With closeEndsProcess, as the engine once did: the process ends at once
// with exit code 0 and nothing after the close runs.
TEST(WindowCreation, CloseEndsTheProcessWhenAskedTo)
{
    QEL_REQUIRE_DISPLAY();
    QELTest::TempDir dir;
    EXPECT_EXIT(
        {
            QELTest::startEngine();
            Engine::get()->windowSystem->closeEndsProcess = true;
            logMessage("before the close");
            closeAndRun();
            logMessage("after the loop");
        },
        testing::ExitedWithCode(0), "");
    const auto log = QELTest::readLines(kLogFileName);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "before the close");
}

// A display that goes away under the program: Xlib ends it with exit code
// 1; the log used to just stop, with nothing naming what happened.
TEST(WindowCreation, LostDisplayIsNamedInTheLog)
{
    QELTest::TempDir dir;
    int number = 200 + getpid() % 500;
    while (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number)) ||
           std::filesystem::exists("/tmp/.X" + std::to_string(number) + "-lock"))
        ++number;
    const std::string display = ":" + std::to_string(number);
    QELTest::Process server({"/usr/bin/Xvfb", display, "-screen", "0", "640x480x24", "-nolisten", "tcp"}, dir.path());
    for (int i = 0; i < 200 && !std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number)); ++i)
        usleep(50 * 1000);
    ASSERT_TRUE(server.running()) << "Xvfb did not start on " << display;

    dir.write("qel_conf.txt", QELTest::windowConfig(320, 240) + "light_shadowsize = 64\n");
    dir.linkRepositoryData();
    QELTest::Process qel({QEL_BINARY}, dir.path(), {"DISPLAY=" + display});
    const std::string logPath = dir.path() + "/" + kLogFileName;
    // The window and its context exist once the GL system has logged.
    bool windowOpen = false;
    for (int i = 0; i < 600 && !windowOpen && qel.running(); ++i) {
        windowOpen = QELTest::readFile(logPath).find("GLSystem::create()") != std::string::npos;
        usleep(50 * 1000);
    }
    ASSERT_TRUE(windowOpen) << "the program never got a window";
    kill(server.pid(), SIGKILL);

    const QELTest::ProcessResult result = qel.wait(30);
    ASSERT_FALSE(result.timedOut) << "still running without its display";
    EXPECT_EQ(result.exitCode, 1) << result.output;
    const std::string message = "WindowSystem error: lost the display '" + display +
                                "': its X server ended or the session was closed; the program ends";
    EXPECT_NE(result.output.find(message), std::string::npos) << result.output;
    const auto lines = QELTest::readLines(logPath);
    EXPECT_NE(std::find(lines.begin(), lines.end(), message), lines.end()) << QELTest::readFile(logPath);
}

namespace {
// Stands in for the box in a death-test child and shows its text on
// standard error, where the parent can match it.
int echoBox(win32::HWND, const char* text, const char* caption, win32::UINT)
{
    std::fprintf(stderr, "[box %s: %s]\n", caption, text);
    return win32::IDOK;
}
} // namespace

// The platform's refusal used to reach only standard error, and the box
// blamed the pixel format.
TEST(WindowCreation, PlatformFailureNamesItsCauseInTheBoxAndTheLog)
{
    QEL_REQUIRE_DISPLAY();
    QELTest::TempDir dir;
    // Wider than any X window can be; the engine's own settings check stops
    // this earlier, so the window system is asked directly.
    EXPECT_EXIT(
        {
            win32::setMessageBoxHandler(echoBox);
            WindowSystem::create(99999, 240, 32, 24, false);
        },
        testing::ExitedWithCode(1),
        "\\[box QEL engine error: WindowSystem::create\\(\\) error: can't set the pixel format: "
        "cannot create the window: [^]]+\\]");
    const auto lines = QELTest::readLines(kLogFileName);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().rfind("WindowSystem::create() error: can't set the pixel format: cannot create the window: ",
                                 0),
              0u)
        << lines.back();
}

// Without a display SDL fell back to a driver that draws nowhere, and the
// demo ran unseen at full speed for ever.
TEST(WindowCreation, NoDisplayEndsWithCodeOneAndSaysSo)
{
    QELTest::TempDir dir;
    dir.write("qel_conf.txt", QELTest::windowConfig(320, 240));
    dir.linkRepositoryData();
    QELTest::Process qel({"/usr/bin/env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", QEL_BINARY}, dir.path());
    const QELTest::ProcessResult result = qel.wait(60);
    ASSERT_FALSE(result.timedOut) << "still running without a display";
    EXPECT_EQ(result.exitCode, 1) << result.output;
    const std::string message = "WindowSystem::create() error: window creation error: no display could be opened";
    EXPECT_NE(result.output.find(message), std::string::npos) << result.output;
    const auto lines = QELTest::readLines(dir.path() + "/" + kLogFileName);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().rfind(message, 0), 0u) << lines.back();
}
