// WindowSystem::update runs every frame and must not allocate: its state is
// fixed arrays and the message queue is a fixed ring. This program replaces
// the allocator to count heap allocations, C++ and C apart, while frames are
// pumped. Frames without input allocate nothing at all. With input, the X
// libraries underneath hand every event over in a buffer of their own
// (xcb, Xlib, XInput cookies) and SDL converts key text; our code, all C++,
// must still allocate nothing.
#include "core/engine.h"
#include "platform/window_system.h"
#include "support/test_support.h"
#include "support/x_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <new>
#include <unistd.h>

extern "C" void* __libc_malloc(std::size_t);
extern "C" void* __libc_calloc(std::size_t, std::size_t);
extern "C" void* __libc_realloc(void*, std::size_t);
extern "C" void __libc_free(void*);

namespace {
bool g_counting = false;
long g_allocations = 0;    // C allocations (malloc and friends)
long g_cppAllocations = 0; // operator new
} // namespace

extern "C" void* malloc(std::size_t size)
{
    if (g_counting)
        ++g_allocations;
    return __libc_malloc(size);
}

extern "C" void* calloc(std::size_t count, std::size_t size)
{
    if (g_counting)
        ++g_allocations;
    return __libc_calloc(count, size);
}

extern "C" void* realloc(void* pointer, std::size_t size)
{
    if (g_counting)
        ++g_allocations;
    return __libc_realloc(pointer, size);
}

extern "C" void free(void* pointer)
{
    __libc_free(pointer);
}

long g_newCount = 0;
void* operator new(std::size_t size)
{
    if (g_counting)
        ++g_newCount;
    if (void* p = __libc_malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size)
{
    return operator new(size);
}

void operator delete(void* pointer) noexcept
{
    __libc_free(pointer);
}

void operator delete[](void* pointer) noexcept
{
    __libc_free(pointer);
}

void operator delete(void* pointer, std::size_t) noexcept
{
    __libc_free(pointer);
}

void operator delete[](void* pointer, std::size_t) noexcept
{
    __libc_free(pointer);
}

using namespace QELEngine;

TEST(UpdateAllocation, FramesAllocateNothing)
{
    QEL_REQUIRE_DISPLAY();
    QELTest::TempDir dir;
    std::ofstream("qel_conf.txt") << QELTest::windowConfig(320, 240);
    Engine::create();
    const unsigned long window = QELTest::waitForWindow("QEL engine", getpid());
    ASSERT_NE(window, 0u);
    QELTest::xdotool("windowfocus --sync " + std::to_string(window));
    WindowSystem* ws = WindowSystem::get();
    ws->setPointerCapture(true); // each frame also re-centres the cursor
    QELTest::settle();
    for (int i = 0; i < 5; ++i) // warm-up: first-use allocations of the libraries underneath
        ws->update();

    g_allocations = g_cppAllocations = 0;
    g_counting = true;
    for (int i = 0; i < 20; ++i)
        ws->update();
    g_counting = false;
    EXPECT_EQ(g_allocations, 0) << "idle frames";
    EXPECT_EQ(g_cppAllocations, 0) << "idle frames";

    long cppAllocations = 0;
    int framesWithInput = 0;
    for (int round = 0; round < 5; ++round) {
        // Key, button and motion messages wait in the queue before the frame.
        QELTest::xdotool("keydown w mousemove_relative -- 7 3 mousedown 1 keyup w mouseup 1");
        QELTest::settle();
        g_cppAllocations = 0;
        g_counting = true;
        ws->update();
        const bool sawInput = ws->pointerMoved;
        ws->update();
        g_counting = false;
        cppAllocations += g_cppAllocations;
        framesWithInput += sawInput ? 1 : 0;
    }
    EXPECT_EQ(cppAllocations, 0) << "frames with input";
    EXPECT_EQ(framesWithInput, 5) << "the injected input did not reach the frames";
}
