// The free camera: turned by the captured pointer's travel, pushed along the
// view by W, A, S, D, carried by its sphere body, with a fixed 4:3 view.
#include "math/matrix.h"
#include "physics/phys_body.h"
#include "physics/phys_system.h"
#include "platform/window_system.h"
#include "scene/camera.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace QELEngine;

namespace {

class CameraTest : public testing::Test {
protected:
    void SetUp() override
    {
        QEL_REQUIRE_DISPLAY();
        QELTest::startEngine();
        ws = WindowSystem::get();
        ws->pointerCaptured = true;
    }

    // One frame of pointer travel while captured.
    void travel(int dx, int dy)
    {
        ws->prevPointerX = ws->pointerX;
        ws->prevPointerY = ws->pointerY;
        ws->pointerX += dx;
        ws->pointerY += dy;
        ws->pointerMoved = true;
    }

    QELTest::TempDir dir;
    WindowSystem* ws = nullptr;
};

} // namespace

TEST_F(CameraTest, PitchTurnsByTravelAndSnapsBackPastEightyDegrees)
{
    struct Case {
        int dy;
        float pitch;
    } cases[] = {{-10, 4}, {-200, 80}, {-205, 75}, {200, -80}, {205, -75}};
    for (const Case& c : cases) {
        CameraFree camera;
        travel(0, c.dy);
        camera.update();
        EXPECT_FLOAT_EQ(camera.pitch, c.pitch) << "dy " << c.dy;
        EXPECT_NEAR(camera.getDirection().y, std::sin(c.pitch * 3.14159265f / 180), 1e-5);
    }
}

TEST_F(CameraTest, TurnsOnlyWhileCapturedAndMovedAndKeepsItsHeadingAcrossCaptureSwitches)
{
    CameraFree camera;
    travel(25, 0);
    camera.update();
    EXPECT_FLOAT_EQ(camera.yaw, -10);

    ws->pointerMoved = false; // a still frame keeps the angles
    camera.update();
    EXPECT_FLOAT_EQ(camera.yaw, -10);

    travel(50, 0);
    ws->pointerCaptured = false; // the pointer belongs to the GUI
    camera.update();
    EXPECT_FLOAT_EQ(camera.yaw, -10);

    // Switching capture restarts the virtual pointer at the window centre;
    // the view must not jump to an angle made of those coordinates.
    ws->setPointerCapture(true);
    ws->pointerMoved = true;
    camera.update();
    EXPECT_FLOAT_EQ(camera.yaw, -10);
    EXPECT_FLOAT_EQ(camera.pitch, 0);
    ws->setPointerCapture(false);
}

TEST_F(CameraTest, MovementKeysPushAlongTheViewNoFasterDiagonallyAndCancel)
{
    PhysSystem::create();
    struct Case {
        const char* keys;
        float magnitude; // of the acceleration, in units of `speed`
    } cases[] = {{"W", 1}, {"WA", 1}, {"SD", 1}, {"WS", 0}, {"AD", 0}, {"", 0}};
    for (const Case& c : cases) {
        CameraFree camera;
        camera.createBody({5, 5, 5}, 1);
        camera.body->force = Vec3();
        for (const char* k = c.keys; *k; ++k)
            ws->keys[static_cast<int>(*k)] = true;
        camera.update();
        for (const char* k = c.keys; *k; ++k)
            ws->keys[static_cast<int>(*k)] = false;
        // The body's mass is 0.001 whatever createBody is given.
        EXPECT_NEAR(length(camera.body->force), c.magnitude * camera.speed * 0.001f, 1e-4) << c.keys;
    }
}

TEST_F(CameraTest, TheBodyDecidesThePosition)
{
    PhysSystem::create();
    CameraFree camera;
    camera.setPosition({1, 2, 3});
    camera.createBody({5, 5, 5}, 1);
    Mat4 m;
    camera.body->getMatrix(m);
    EXPECT_EQ(getTranslation(m).y, 2);
    camera.setPosition({50, 50, 50});
    camera.update();
    EXPECT_EQ(camera.getPosition().y, 2);
    EXPECT_EQ(camera.getGravityBody(), nullptr);
}

TEST_F(CameraTest, ProjectionIsFourByThreeWhateverTheWindow)
{
    CameraFree camera;
    Mat4 p;
    camera.getProjectionMatrix(p);
    EXPECT_NEAR(p[5] / p[0], 4.0f / 3.0f, 1e-5);
    EXPECT_NEAR(p[5], 1.7320508f, 1e-5); // cot 30 degrees
}

// The camera keeps no speed from one physics step to the next, so it covers
// the same distance per second whatever the frame rate.
TEST_F(CameraTest, DistancePerSecondDoesNotDependOnTheFrameRate)
{
    PhysSystem* physics = PhysSystem::create();
    float reference = 0;
    for (int frameMs : {5, 16, 33, 70, 100}) {
        CameraFree camera;
        camera.setPosition({40.0f * frameMs, 0, 0}); // each run in a space of its own
        camera.createBody({5, 5, 5}, 1);
        const float startZ = camera.getPosition().z;
        ws->keys['W'] = true;
        const int frames = 2000 / frameMs;
        for (int i = 0; i < frames; ++i) {
            camera.update();
            physics->update(static_cast<float>(frameMs));
        }
        ws->keys['W'] = false;
        camera.update();
        const float covered = (camera.getPosition().z - startZ) / (frames * frameMs * 0.001f); // per second
        if (reference == 0)
            reference = covered;
        EXPECT_NEAR(covered, reference, reference * 0.02f) << frameMs << " ms frames";
        EXPECT_GT(covered, 0);
    }
}
