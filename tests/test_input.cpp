// Keyboard, mouse, pointer capture and frame timing through the real event
// path: xdotool drives the test display, SDL events become window messages,
// the window procedure records them and WindowSystem::update snapshots them.
#include "core/engine.h"
#include "gl/gl.h"
#include "platform/win32.h"
#include "platform/window_system.h"
#include "support/test_support.h"
#include "support/x_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>
#include <unistd.h>

using namespace QELEngine;
using namespace QELEngine::win32;

namespace {

unsigned long g_window = 0;

// Opens the engine's window, gives it the keyboard and drains the start-up messages.
WindowSystem* openWindow(int width = 320, int height = 240)
{
    std::ofstream("qel_conf.txt") << QELTest::windowConfig(width, height);
    Engine::create();
    g_window = QELTest::waitForWindow("QEL engine", getpid());
    EXPECT_NE(g_window, 0u);
    QELTest::xdotool("windowfocus --sync " + std::to_string(g_window));
    QELTest::settle();
    WindowSystem* ws = WindowSystem::get();
    ws->update();
    return ws;
}

void pump()
{
    QELTest::settle();
    WindowSystem::get()->update();
}

DWORD g_now = 0;
DWORD fakeTicks()
{
    return g_now;
}

} // namespace

TEST(Input, KeyEdgesThroughTheEventPath)
{
    QEL_REQUIRE_DISPLAY();
    QELTest::TempDir dir;
    WindowSystem* ws = openWindow();

    QELTest::xdotool("keydown a");
    pump();
    EXPECT_TRUE(ws->keys['A']);
    EXPECT_FALSE(ws->prevKeys['A']);
    EXPECT_TRUE(ws->keyWentDown('A'));
    pump();
    EXPECT_TRUE(ws->keys['A']);
    EXPECT_TRUE(ws->prevKeys['A']);
    EXPECT_FALSE(ws->keyWentDown('A'));
    QELTest::xdotool("keyup a");
    pump();
    EXPECT_FALSE(ws->keys['A']);
    EXPECT_TRUE(ws->keyWentUp('A'));

    // Pressed and released between two updates: never seen.
    QELTest::xdotool("key a");
    pump();
    EXPECT_FALSE(ws->keys['A']);
    EXPECT_FALSE(ws->prevKeys['A']);

    struct Case {
        const char* key;
        int vk;
    } cases[] = {{"Escape", 0x1B}, {"z", 'Z'}, {"x", 'X'}, {"w", 'W'}, {"Left", 0x25}, {"F1", 0x70},
                 {"5", '5'}, {"space", 0x20}, {"Return", 0x0D}, {"shift", 0x10}};
    for (const Case& c : cases) {
        QELTest::xdotool(std::string("keydown ") + c.key);
        pump();
        EXPECT_TRUE(ws->keyWentDown(c.vk)) << c.key;
        QELTest::xdotool(std::string("keyup ") + c.key);
        pump();
        EXPECT_TRUE(ws->keyWentUp(c.vk)) << c.key;
    }

    // Alt, and keys typed while it is held, are system keys: not recorded.
    QELTest::xdotool("keydown alt");
    pump();
    EXPECT_FALSE(ws->keys[0x12]);
    QELTest::xdotool("keydown d");
    pump();
    EXPECT_FALSE(ws->keys['D']);
    QELTest::xdotool("keyup d keyup alt");
    pump();
}

TEST(Input, HeldKeyYieldsOneDownEdge)
{
    QEL_REQUIRE_DISPLAY();
    QELTest::TempDir dir;
    WindowSystem* ws = openWindow();
    QELTest::xdotool("keydown w");
    int downEdges = 0;
    // Long enough for the server's auto-repeat to send repeated key presses.
    for (int frame = 0; frame < 12; ++frame) {
        pump();
        EXPECT_TRUE(ws->keys['W']) << "frame " << frame;
        downEdges += ws->keyWentDown('W');
    }
    QELTest::xdotool("keyup w");
    pump();
    EXPECT_EQ(downEdges, 1);
    EXPECT_TRUE(ws->keyWentUp('W'));
}

TEST(Input, MouseButtonsAndPointer)
{
    QEL_REQUIRE_DISPLAY();
    QELTest::TempDir dir;
    WindowSystem* ws = openWindow();
    const std::string window = std::to_string(g_window);

    QELTest::xdotool("mousemove --window " + window + " 100 50");
    pump();
    EXPECT_TRUE(ws->pointerMoved);
    EXPECT_EQ(ws->pointerX, 100);
    EXPECT_EQ(ws->pointerY, 50);
    QELTest::xdotool("mousemove --window " + window + " 130 70");
    pump();
    EXPECT_EQ(ws->pointerX - ws->prevPointerX, 30);
    EXPECT_EQ(ws->pointerY - ws->prevPointerY, 20);
    pump();
    EXPECT_FALSE(ws->pointerMoved);
    EXPECT_EQ(ws->pointerX, ws->prevPointerX);

    QELTest::xdotool("mousedown 1");
    pump();
    EXPECT_TRUE(ws->buttonWentDown(0));
    pump();
    EXPECT_TRUE(ws->buttons[0]);
    EXPECT_FALSE(ws->buttonWentDown(0));
    QELTest::xdotool("mouseup 1");
    pump();
    EXPECT_TRUE(ws->buttonWentUp(0));

    QELTest::xdotool("mousedown 3");
    pump();
    EXPECT_TRUE(ws->buttonWentDown(1));
    EXPECT_FALSE(ws->buttons[0]);
    QELTest::xdotool("mouseup 3");
    pump();
    EXPECT_TRUE(ws->buttonWentUp(1));

    // The middle button is not recorded; a click within one frame is not seen.
    QELTest::xdotool("mousedown 2");
    pump();
    EXPECT_FALSE(ws->buttons[0]);
    EXPECT_FALSE(ws->buttons[1]);
    QELTest::xdotool("mouseup 2 click 1");
    pump();
    EXPECT_FALSE(ws->buttons[0]);
    EXPECT_FALSE(ws->prevButtons[0]);
}

TEST(Input, CapturedPointerMovesVirtuallyAndReturnsToTheCentre)
{
    QEL_REQUIRE_DISPLAY();
    QELTest::TempDir dir;
    WindowSystem* ws = openWindow(800, 600);
    int windowX = 0, windowY = 0;
    QELTest::windowPosition(g_window, windowX, windowY);

    ws->setPointerCapture(true);
    EXPECT_TRUE(ws->pointerCaptured);
    EXPECT_EQ(ws->pointerX, 400);
    EXPECT_EQ(ws->prevPointerX, 400);
    EXPECT_EQ(ws->pointerY, 300);
    EXPECT_EQ(ws->prevPointerY, 300);
    pump(); // the move to the centre arrives at the centre: no travel
    EXPECT_EQ(ws->pointerX, 400);
    EXPECT_EQ(ws->pointerY, 300);

    int x = 0, y = 0;
    QELTest::xdotool("mousemove_relative -- 10 0");
    pump();
    EXPECT_EQ(ws->pointerX, 410);
    EXPECT_EQ(ws->pointerY, 300);
    QELTest::pointerPosition(x, y);
    EXPECT_EQ(x, windowX + 400);
    EXPECT_EQ(y, windowY + 300);

    QELTest::xdotool("mousemove_relative -- 25 -5");
    pump();
    EXPECT_EQ(ws->pointerX, 435);
    EXPECT_EQ(ws->pointerY, 295);
    EXPECT_EQ(ws->prevPointerX, 410);
    pump();
    pump();
    EXPECT_EQ(ws->pointerX, 435); // a still mouse adds nothing
    EXPECT_EQ(ws->pointerY, 295);

    ws->setPointerCapture(false);
    EXPECT_FALSE(ws->pointerCaptured);
    EXPECT_EQ(ws->pointerX, 400);
    EXPECT_EQ(ws->pointerY, 300);

    // Odd sizes round down to the centre pixel.
    windowProc(ws->windowHandle, WM_SIZE, SIZE_RESTORED, MAKELPARAM(801, 601));
    ws->setPointerCapture(true);
    EXPECT_EQ(ws->pointerX, 400);
    EXPECT_EQ(ws->pointerY, 300);
    ws->setPointerCapture(false);
}

TEST(Input, FrameTimeFollowsTheTickCount)
{
    QEL_REQUIRE_DISPLAY();
    QELTest::TempDir dir;
    WindowSystem* ws = openWindow();
    setTickSource(fakeTicks);
    struct Step {
        DWORD now;
        int frameTime;
    } steps[] = {
        {1000, 0}, // first step only sets the base (its frame time is ignored)
        {1016, 16},
        {1016, 0},           // two updates in the same millisecond
        {0xFFFFFFF0u, 0},    // re-base just before the wrap (value ignored)
        {0x10, 32},          // across the wrap of the 32-bit counter
    };
    for (std::size_t i = 0; i < sizeof steps / sizeof steps[0]; ++i) {
        g_now = steps[i].now;
        ws->update();
        EXPECT_EQ(ws->frameTick, steps[i].now);
        if (i != 0 && i != 3)
            EXPECT_EQ(ws->frameTime, steps[i].frameTime) << "step " << i;
    }
    setTickSource(nullptr);
}

TEST(Input, SizeMessagesReachStateAndViewport)
{
    QEL_REQUIRE_DISPLAY();
    QELTest::TempDir dir;
    WindowSystem* ws = openWindow();

    QELTest::xdotool("windowsize " + std::to_string(g_window) + " 400 300");
    pump();
    EXPECT_EQ(ws->width, 400);
    EXPECT_EQ(ws->height, 300);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 400);
    EXPECT_EQ(viewport[3], 300);

    // A minimised window keeps height 0; the projection uses 1.
    windowProc(ws->windowHandle, WM_SIZE, SIZE_MINIMIZED, MAKELPARAM(640, 0));
    EXPECT_EQ(ws->width, 640);
    EXPECT_EQ(ws->height, 0);
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 640);
    EXPECT_EQ(viewport[3], 1);

    // Key codes beyond the table are ignored rather than written past it.
    windowProc(ws->windowHandle, WM_KEYDOWN, 100000, 0);
    windowProc(ws->windowHandle, WM_KEYDOWN, WindowSystem::kKeyCount, 0);
    windowProc(ws->windowHandle, WM_KEYDOWN, WindowSystem::kKeyCount - 1, 0);
    EXPECT_TRUE(ws->keys[WindowSystem::kKeyCount - 1]);
}
