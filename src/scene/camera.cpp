/*
 * Turns pointer travel and held keys into a heading and a push on a physics sphere, and builds the
 * view and projection matrices. Each update first copies back where physics left the body, then
 * turns, then pushes, so a push reaches `position` in a later update at the earliest. Without a
 * body the keys move nothing.
 */
#include "scene/camera.h"

#include "physics/newton.h"
#include "physics/phys_body.h"
#include "platform/window_system.h"

#include <cmath>

namespace QELEngine {

Mat4& CameraFree::getViewMatrix(Mat4& out) const
{
    out = lookAtMatrix(position, position + direction, Vec3(0, 1, 0));
    return out;
}

Mat4& CameraFree::getProjectionMatrix(Mat4& out) const
{
    out = perspectiveMatrix(fov, 1.3333334f, 0.1f, 10000.0f);
    return out;
}

void CameraFree::createBody(const Vec3& radii, float)
{
    body = PhysBody::createSphere(radii, 0.001f);
    body->stopEachStep = true;
    // Otherwise the next update would overwrite the camera's position with the body's own.
    const Mat4 m = translationMatrix(position);
    NewtonBodySetMatrix(body->newtonBody, m.data());
}

void CameraFree::update()
{
    if (body) {
        Mat4 m;
        body->getMatrix(m);
        position = getTranslation(m);
        const Vec3 still;
        NewtonBodySetVelocity(body->newtonBody, &still.x);
    }

    const WindowSystem* ws = WindowSystem::get();
    // Turned by the pointer's travel, not set from its coordinates: those
    // restart at the window centre whenever capture switches, and the view
    // must keep its heading then.
    if (ws && ws->pointerMoved && ws->pointerCaptured) {
        yaw += kTurnPerPixel * static_cast<float>(ws->pointerX - ws->prevPointerX);
        pitch += kTurnPerPixel * static_cast<float>(ws->pointerY - ws->prevPointerY);
    }
    // Past 80 degrees the view snaps back to 75, not to 80.
    if (pitch > 80)
        pitch = 75;
    if (pitch < -80)
        pitch = -75;

    const float y = toRadians(yaw), p = toRadians(pitch);
    // The pitch limit keeps cos(p) above zero, so the view never lines up with getViewMatrix's up
    // vector.
    direction = normalize(Vec3(std::sin(y) * std::cos(p), std::sin(p), std::cos(y) * std::cos(p)));
    // Level whatever the pitch: yaw 0 gives +x, the viewer's left.
    const float side = toRadians(yaw + 90);
    const Vec3 s(std::sin(side), 0, std::cos(side));

    Vec3 move;
    if (ws) {
        if (ws->keys['W'])
            move = move + direction;
        if (ws->keys['S'])
            move = move - direction;
        if (ws->keys['A'])
            move = move + s;
        if (ws->keys['D'])
            move = move - s;
    }
    // Opposite keys cancel to zero, which has no direction; W with A would otherwise push 1.41
    // times as hard.
    if (length(move) > 0.000001f)
        move = normalize(move);
    if (body)
        body->addAcceleration(move * speed);
}

} // namespace QELEngine
