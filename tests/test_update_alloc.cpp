// WindowSystem::update runs every frame and must not allocate: its state is
// fixed arrays and the message queue is a fixed ring. This program replaces
// the allocator to count heap allocations, C++ and C apart, while frames are
// pumped. Frames without input allocate nothing at all. With input, the X
// libraries underneath hand every event over in a buffer of their own
// (xcb, Xlib, XInput cookies) and SDL converts key text; our code, all C++,
// must still allocate nothing.
#include "core/engine.h"
#include "platform/window_system.h"
#include "render/renderer.h"
#include "scene/light.h"
#include "scene/object.h"
#include "scene/particle_system.h"
#include "support/render_scene.h"
#include "support/allocation_counter.h"
#include "support/test_support.h"
#include "support/x_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace QELEngine;

TEST(UpdateAllocation, FramesAllocateNothing)
{
    QEL_REQUIRE_DISPLAY();
    QEL_REQUIRE_ALLOCATION_COUNTING();
    QELTest::TempDir dir;
    std::ofstream("qel_conf.txt") << QELTest::windowConfig(320, 240);
    Engine::create();
    const unsigned long window = QELTest::waitForWindow("QEL engine", getpid());
    ASSERT_NE(window, 0u);
    QELTest::xdotool("windowfocus --sync " + std::to_string(window));
    WindowSystem* ws = WindowSystem::get();
    ws->setPointerCapture(true); // each frame also re-centres the cursor
    // Warm-up: first-use allocations of the libraries underneath, and the
    // messages of start-up and of the first re-centring, drained.
    for (int round = 0; round < 3; ++round) {
        QELTest::settle();
        for (int i = 0; i < 5; ++i)
            ws->update();
    }

    QELTest::AllocationCounts& counts = QELTest::allocations;
    counts.c = counts.cpp = 0;
    counts.counting = true;
    for (int i = 0; i < 20; ++i)
        ws->update();
    counts.counting = false;
    EXPECT_EQ(counts.c, 0) << "idle frames";
    EXPECT_EQ(counts.cpp, 0) << "idle frames";

    long cppAllocations = 0;
    int framesWithInput = 0;
    for (int round = 0; round < 5; ++round) {
        // Key, button and motion messages wait in the queue before the frame.
        QELTest::xdotool("keydown w mousemove_relative -- 7 3 mousedown 1 keyup w mouseup 1");
        QELTest::settle();
        counts.cpp = 0;
        counts.counting = true;
        ws->update();
        const bool sawInput = ws->pointerMoved;
        ws->update();
        counts.counting = false;
        cppAllocations += counts.cpp;
        framesWithInput += sawInput ? 1 : 0;
    }
    EXPECT_EQ(cppAllocations, 0) << "frames with input";
    EXPECT_EQ(framesWithInput, 5) << "the injected input did not reach the frames";
}

// Whole frames of the renderer over the demo's kind of scene: the level,
// bodies, a shadow-casting light, water, smoke and bloom. The driver may
// allocate (in C); the engine's own code, all C++, must not.
class RenderAllocation : public QELTest::RenderTest {
protected:
    std::string extraConfig() const override { return "light_shadowtype = 3\neffect_hdr = 1\ndebug_wireframe = 1\n"; }
};

TEST_F(RenderAllocation, RenderedFramesAllocateNothingInTheEngine)
{
    for (const char* path : {"data/meshes/sponza.qmdl", "data/meshes/sponza.qmtrlst"})
        std::filesystem::create_symlink(std::string(QEL_SOURCE_DIR) + "/" + path, path);
    for (const char* kind : {"tiles", "basin", "brick", "marble", "stone", "wood", "fabric"})
        ASSERT_TRUE(QELTest::writeLitMaterial(kind, "gray"));
    ObjectMesh* level = new ObjectMesh("sponza.qmdl");
    level->setMaterialList("sponza.qmtrlst");
    level->setTransform(translationMatrix(Vec3(0, -10, 0)));
    renderer->objects.push_back(level);
    ASSERT_TRUE(QELTest::writeLitMaterial("red", "red"));
    ASSERT_TRUE(QELTest::writeLitMaterial("glass", "rgba(0,255,0,0.5)", true));
    addObject("sphere.qmdl", "red.qmtr", Vec3(0, 5, 0));
    addObject("torus.qmdl", "glass.qmtr", Vec3(10, 5, 0));
    addOmniLight(Vec3(0, 30, 0), 200);
    LightSpot* spot = new LightSpot();
    renderer->lights.push_back(spot);
    renderer->water = new WaterPlane();
    ASSERT_TRUE(QELTest::convertImage("-size 8x8 xc:gray50", "PNG24:data/textures/puff.png"));
    renderer->particleSystems.push_back(new ParticleSystem("data/textures/puff.png"));
    for (int i = 0; i < 10; ++i) // first-use work: shader variants, textures resident
        frame();
    QELTest::AllocationCounts& counts = QELTest::allocations;
    counts.cpp = 0;
    counts.counting = true;
    for (int i = 0; i < 5; ++i)
        Engine::get()->frame();
    counts.counting = false;
    EXPECT_EQ(counts.cpp, 0) << "C++ allocations in five rendered frames";
}
