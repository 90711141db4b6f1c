#pragma once
/// @file
/// The view the renderer draws from, the audio listener's place, and the
/// small physical sphere that carries it through the scene.
#include "math/matrix.h"
#include "math/vector.h"

namespace QELEngine {

class PhysBody;

/// The renderer's view of the scene. Renderer::camera holds one (a
/// CameraFree at first) and owns it. The virtual operations are in their
/// fixed slot order.
class Camera {
public:
    /// 0 for CameraFree.
    virtual int getKind() const = 0;
    ///@{
    /// Where the camera is and where it looks, in world coordinates.
    virtual const Vec3& getPosition() const = 0;
    virtual void setPosition(const Vec3& position) = 0;
    virtual const Vec3& getDirection() const = 0;
    virtual void setDirection(const Vec3& direction) = 0;
    ///@}
    ///@{
    /// How hard the movement keys push the camera.
    virtual float getSpeed() const = 0;
    virtual void setSpeed(float speed) = 0;
    ///@}
    ///@{
    /// Vertical field of view in degrees.
    virtual float getFov() const = 0;
    virtual void setFov(float fov) = 0;
    ///@}
    /// World to eye coordinates, into `out`, which is returned.
    virtual Mat4& getViewMatrix(Mat4& out) const = 0;
    /// Eye to clip coordinates, into `out`, which is returned.
    virtual Mat4& getProjectionMatrix(Mat4& out) const = 0;
    /// Once per frame, before the matrices are taken.
    virtual void update() = 0;
    /// Gives the camera a rigid body with `radii` and `mass` that moves it.
    virtual void createBody(const Vec3& radii, float mass) = 0;
    /// The body the renderer gives gravity to, or null for a camera that
    /// does not fall.
    virtual PhysBody* getGravityBody() const = 0;
    virtual ~Camera() = default;

    /// Heading about the vertical axis (0 looks along +z) and elevation
    /// (positive looks up), in degrees; particle billboards turn by them.
    ///@{
    /// Heading and elevation in degrees.
    float yaw = 0;
    float pitch = 0;
    ///@}
};

/// A free-flying camera that gravity does not act on: the captured pointer
/// turns it, W, A, S and D push its sphere along the view and to the sides.
class CameraFree : public Camera {
public:
    /// Degrees of turn per pixel of pointer travel while captured.
    static constexpr float kTurnPerPixel = -0.4f;

    int getKind() const override { return 0; }
    const Vec3& getPosition() const override { return position; }
    void setPosition(const Vec3& p) override { position = p; }
    const Vec3& getDirection() const override { return direction; }
    void setDirection(const Vec3& d) override { direction = d; }
    float getSpeed() const override { return speed; }
    void setSpeed(float s) override { speed = s; }
    float getFov() const override { return fov; }
    void setFov(float f) override { fov = f; }
    /// Looking from `position` along `direction`, y up.
    Mat4& getViewMatrix(Mat4& out) const override;
    /// `fov` vertically, a fixed 4:3 aspect whatever the window, near 0.1,
    /// far 10000.
    Mat4& getProjectionMatrix(Mat4& out) const override;
    /// Takes the body's position, turns by this frame's pointer travel while
    /// captured, and pushes the body by the held movement keys. The
    /// direction is made again from yaw and pitch: to aim the camera, set
    /// those (setDirection lasts until the next update).
    void update() override;
    /// A sphere of mass 0.001 (whatever `mass` says) at `position`, that keeps
    /// no speed from one physics step to the next: the camera moves only
    /// while pushed, the same distance per second at any frame rate.
    void createBody(const Vec3& radii, float mass) override;
    PhysBody* getGravityBody() const override { return nullptr; }

    Vec3 position;  ///< world position; follows the body while there is one
    Vec3 direction; ///< unit view direction, from yaw and pitch at every update
    float speed = 1500; ///< acceleration while a movement key is held
    float fov = 60; ///< vertical, in degrees
    PhysBody* body = nullptr; ///< owned by the physics world
};

} // namespace QELEngine
