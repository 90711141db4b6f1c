// The light visibility test: lights outside the view are skipped at once,
// lights around the camera are always drawn, and the rest are drawn only
// when an occlusion query finds part of their sphere in front of the scene.
#include "gl/gl.h"
#include "render/renderer.h"
#include "scene/camera.h"
#include "scene/light.h"
#include "scene/object.h"

namespace QELEngine {

void Renderer::testLightVisibility(Light* light)
{
    Vec3 position;
    float radius;
    if (light->getType() == Light::kOmni) {
        const auto* omni = static_cast<const LightOmni*>(light);
        position = omni->position;
        radius = omni->radius;
    } else if (light->getType() == Light::kSpot) {
        const auto* spot = static_cast<const LightSpot*>(light);
        position = spot->position;
        radius = spot->radius;
    } else {
        return;
    }

    frustum_.extract();
    if (!frustum_.sphereInside(position, radius)) {
        light->visible = false;
        return;
    }
    if (length(camera->getPosition() - position) <= radius) {
        light->visible = true;
        return;
    }

    // The proxy sphere (radius 5) scaled to the light's reach, tested
    // against the depth of the opaque Ambient pass without drawing.
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glDepthMask(GL_FALSE);
    ext::glBeginQueryARB(GL_SAMPLES_PASSED_ARB, occlusionQuery);
    glPushMatrix();
    const float s = radius * 0.2f;
    glMultMatrixf((translationMatrix(position) * scaleMatrix(Vec3(s, s, s))).data());
    lightProxy->drawSubset(0);
    glPopMatrix();
    ext::glEndQueryARB(GL_SAMPLES_PASSED_ARB);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    GLuint samples = 0;
    ext::glGetQueryObjectuivARB(occlusionQuery, GL_QUERY_RESULT_ARB, &samples);
    light->visible = samples >= 2;
}

} // namespace QELEngine
