/*
 * Simulates a fixed pool of particles and draws them as camera-facing, additively blended quads.
 * Each frame step() re-emits expired particles and moves the rest; it either draws each one
 * through a display list as it goes or leaves the drawing to drawBatch(), which sends all quads
 * from client arrays in one call. Both ways use the same corners, scale and rotation, so they give
 * the same picture. advance() runs the simulation without drawing.
 */
#include "scene/particle_system.h"

#include "gl/gl.h"
#include "gl/texture.h"
#include "math/matrix.h"
#include "platform/window_system.h"
#include "scene/camera.h"
#include "scene/scene_values.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace QELEngine {

namespace {
// The unit quad's corners and texture coordinates, in drawing order.
const float kCorners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
const float kTexCoords[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
// Billboards are 10 x 10: the unit quad scaled by 5.
const float kScale = 5.0f;
} // namespace

// Needs a current GL context, for the texture as well as for the display list.
ParticleSystem::ParticleSystem(const std::string& textureFile)
{
    texture = loadTexture2D(textureFile);
    displayList = glGenLists(1);
    glNewList(displayList, GL_COMPILE);
    glBegin(GL_QUADS);
    for (int k = 0; k < 4; ++k) {
        glTexCoord2f(kTexCoords[k][0], kTexCoords[k][1]);
        glVertex3f(kCorners[k][0], kCorners[k][1], 0);
    }
    glEnd();
    glEndList();
    for (Particle& p : particles)
        p.velocity = velocity;
    // Texture coordinates are the same for every quad, so they are filled once and only positions
    // change per frame. Vertex 5 is corner 1 of the second quad: slots 10 and 11 get 1 and 0.
    for (int i = 0; i < kPoolSize * 4; ++i) {
        batchTexCoords_[2 * i] = kTexCoords[i % 4][0];
        batchTexCoords_[2 * i + 1] = kTexCoords[i % 4][1];
    }
}

ParticleSystem::~ParticleSystem()
{
    glDeleteLists(displayList, 1);
    texture->release();
    delete texture;
}

void ParticleSystem::updateAndDraw()
{
    const SceneValues* values = publishedSceneValues();
    // Without published values or a camera, both angles stay 0 and the particles are still
    // simulated and drawn.
    const Camera* camera = values ? values->camera : nullptr;
    const float yaw = camera ? camera->yaw : 0.0f;
    const float pitch = camera ? camera->pitch : 0.0f;

    ext::glActiveTextureARB(GL_TEXTURE0_ARB);
    glEnable(texture->target);
    glBindTexture(texture->target, texture->id);
    glEnable(GL_BLEND);
    // Adding colours gives the same sum in any order, so the particles need no sorting by depth.
    glBlendFunc(GL_ONE, GL_ONE);
    glColor3f(color.x, color.y, color.z);
    // With depth writes off, overlapping quads do not cut each other out.
    glDepthMask(GL_FALSE);

    const int n = std::min(std::max(count, 0), kPoolSize);
    // Must run between the state setup and the reset, because unbatched particles are drawn inside
    // it.
    step(n, !batched, yaw, pitch);
    if (batched)
        drawBatch(n, yaw, pitch);

    // Resets to fixed values rather than to the caller's earlier state; the blend function stays
    // at GL_ONE, GL_ONE.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    ext::glActiveTextureARB(GL_TEXTURE0_ARB);
    glBindTexture(texture->target, 0);
    glDisable(texture->target);
    glColor4f(1, 1, 1, 1);
}

void ParticleSystem::advance()
{
    // The pool is fixed: a larger count would run past it.
    step(std::min(std::max(count, 0), kPoolSize), false, 0, 0);
}

void ParticleSystem::step(int n, bool drawEach, float yaw, float pitch)
{
    const WindowSystem* ws = WindowSystem::get();
    const int frameMs = ws ? ws->frameTime : 0;
    const float seconds = static_cast<float>(frameMs) * 0.001f;
    // Spread is relative to the emission speed, so a zero velocity emits without any scatter.
    const float baseSpeed = length(velocity);
    for (int i = 0; i < n; ++i) {
        Particle& p = particles[i];
        if (p.age > lifetime || p.age == 0) {
            p.position = position;
            // The sine of a random integer lies between -1 and 1. With velocity (0, 10, 0) and
            // spread 0.1, x falls within -1 to 1 and y within 9 to 11.
            p.velocity.x = spread * std::sin(static_cast<float>(std::rand())) * baseSpeed + velocity.x;
            p.velocity.y = spread * std::sin(static_cast<float>(std::rand())) * baseSpeed + velocity.y;
            p.velocity.z = spread * std::sin(static_cast<float>(std::rand())) * baseSpeed + velocity.z;
            // Staggered ages spread the pool's emissions over the lifetime.
            p.age = static_cast<int>(static_cast<float>(i) / static_cast<float>(n) * static_cast<float>(lifetime));
        }
        // Velocity is updated before position, so the move already uses this frame's acceleration.
        p.velocity = p.velocity + acceleration * seconds;
        p.position = p.position + p.velocity * seconds;
        if (drawEach) {
            glPushMatrix();
            glTranslatef(p.position.x, p.position.y, p.position.z);
            glScalef(kScale, kScale, kScale);
            // GL applies the last call first: the quad is pitched, turned, scaled and then moved
            // to the particle.
            glRotatef(yaw - 180, 0, 1, 0);
            glRotatef(pitch, 1, 0, 0);
            glCallList(displayList);
            glPopMatrix();
        }
        p.age += frameMs;
    }
}

void ParticleSystem::drawBatch(int n, float yaw, float pitch)
{
    if (n == 0)
        return;
    // The rotation each billboard gets from the matrix stack, applied here.
    const Mat4 r = rotationMatrix(yaw - 180, Vec3(0, 1, 0)) * rotationMatrix(pitch, Vec3(1, 0, 0));
    // The first two columns are the turned x and y axes; the flat quad needs no third. At yaw 180
    // and pitch 0 they are (5, 0, 0) and (0, 5, 0), so a particle at (10, 0, 0) has its first
    // corner at (5, -5, 0).
    const Vec3 right = Vec3(r[0], r[1], r[2]) * kScale;
    const Vec3 up = Vec3(r[4], r[5], r[6]) * kScale;
    float* v = batchVertices_;
    for (int i = 0; i < n; ++i) {
        const Vec3& p = particles[i].position;
        for (int k = 0; k < 4; ++k) {
            const Vec3 corner = p + right * kCorners[k][0] + up * kCorners[k][1];
            *v++ = corner.x;
            *v++ = corner.y;
            *v++ = corner.z;
        }
    }
    // With a buffer bound, GL would take the pointers below as offsets into it instead of client
    // memory.
    ext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    ext::glClientActiveTextureARB(GL_TEXTURE0_ARB);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, 0, batchTexCoords_);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, batchVertices_);
    glDrawArrays(GL_QUADS, 0, n * 4);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
}

} // namespace QELEngine
