#pragma once
// Small deterministic scenes on the real driver for the renderer's tests:
// a started engine with the renderer, the engine's own data from the
// repository, test surfaces in plain colours, a camera held still, and
// read-back of the finished frame.
#include "scene/camera.h"
#include "support/image.h"
#include "support/scene_files.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace QELEngine {
class LightOmni;
class ObjectMesh;
class Renderer;
} // namespace QELEngine

namespace QELTest {

// A camera that looks from `eye` at `target` and never moves.
class FixedCamera : public QELEngine::CameraFree {
public:
    FixedCamera(const QELEngine::Vec3& eye, const QELEngine::Vec3& target);
    void update() override {}
};

// The back buffer of the current frame.
Image readWindow();
// A test scene: the engine started with the given configuration lines (a
// 400 x 300 window), data/ holding the repository's shaders, engine
// materials and body models beside the test's own files, and the renderer
// created with its camera replaced by a FixedCamera.
class RenderTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Every key the renderer reads is present, so tests can switch them.
    virtual std::string extraConfig() const { return "light_shadowtype = 1\nlight_shadowsize = 512\n"; }

    // Replaces the camera.
    void look(const QELEngine::Vec3& eye, const QELEngine::Vec3& target);
    // A mesh object placed at `position`, every subset with `material`.
    QELEngine::ObjectMesh* addObject(const std::string& model, const std::string& material,
                                     const QELEngine::Vec3& position);
    QELEngine::LightOmni* addOmniLight(const QELEngine::Vec3& position, float radius);
    // Runs one engine frame (input, physics, render, GUI) and reads it back.
    Image frame();
    // Where the camera puts `world` in the window, counted from the top-left
    // corner; false behind the camera or outside the window.
    bool screenPoint(const QELEngine::Vec3& world, int& x, int& y) const;
    // Sets a configuration value and rebuilds the cached shaders, as the
    // settings window does.
    void setSetting(const std::string& key, int value);

    TempDir dir;
    QELEngine::Renderer* renderer = nullptr;
};

// While it lives, GetTickCount returns a clock that stands still until the
// test moves it: frame times and the shaders' time become exact.
class SteppedClock {
public:
    explicit SteppedClock(unsigned startMs);
    ~SteppedClock();
    SteppedClock(const SteppedClock&) = delete;
    SteppedClock& operator=(const SteppedClock&) = delete;
    void advance(unsigned ms);
};

} // namespace QELTest
