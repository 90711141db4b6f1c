#pragma once
/// @file
/// A fixed pool of textured, additively blended billboards streaming out of
/// an emitter, such as smoke. Each call of updateAndDraw advances every
/// particle by the frame time and draws it; advance moves them on without
/// drawing. Every frame the renderer advances them twice, drawing them once
/// or twice (see Renderer::drawSceneTwice).
#include "math/vector.h"

#include <string>

namespace QELEngine {

class GLTexture;

/// One billboard of a ParticleSystem.
struct Particle {
    Vec3 position; ///< world coordinates
    Vec3 velocity; ///< units per second
    int age = 0; ///< milliseconds since emission; 0 emits at the next update
};

/// An emitter and its particles. The application creates it, lists it in
/// Renderer::particleSystems and deletes it; it draws without materials,
/// after the lit scene, with additive blending.
class ParticleSystem {
public:
    static constexpr int kPoolSize = 50; ///< the most particles a system has

    /// Loads the particle image straight into a texture of its own (not
    /// through the cache); a missing file is fatal. Needs a GL context.
    explicit ParticleSystem(const std::string& textureFile);
    virtual ~ParticleSystem();
    ParticleSystem(const ParticleSystem&) = delete;
    ParticleSystem& operator=(const ParticleSystem&) = delete;

    /// Advances the first `count` particles (kept within 0..kPoolSize) by
    /// the window's frame time, re-emitting those past their lifetime, and
    /// draws them as 10 x 10 squares turned towards the published camera.
    virtual void updateAndDraw();
    ///@{
    /// Where new particles start, in world coordinates.
    virtual const Vec3& getPosition() const { return position; }
    virtual void setPosition(const Vec3& p) { position = p; }
    ///@}
    ///@{
    /// The colour the texture is multiplied by.
    virtual const Vec3& getColor() const { return color; }
    virtual void setColor(const Vec3& c) { color = c; }
    ///@}
    /// Advances the particles as updateAndDraw does, drawing nothing and
    /// touching no GL state. A system that overrides updateAndDraw should
    /// override this too.
    virtual void advance();

    Vec3 position;       ///< the emitter, world coordinates
    Vec3 color{1, 1, 1}; ///< multiplies the texture
    Vec3 acceleration;   ///< added to every particle's velocity, units per second squared
    Vec3 velocity{0, 10, 0}; ///< base velocity of a new particle
    int lifetime = 5000;     ///< milliseconds
    int count = kPoolSize; ///< how many of the pool are used
    float spread = 0.5f;     ///< random share of the base speed per component
    GLTexture* texture = nullptr; ///< owned
    unsigned int displayList = 0; ///< the unit quad, owned
    Particle particles[kPoolSize]; ///< the pool; the first `count` are live
    /// Draw all billboards of a call in one draw from a vertex array built
    /// here, instead of one display-list call per particle: the same quads,
    /// at a fraction of the driver's per-call cost.
    bool batched = true;

private:
    /// Advances the first n particles; draws each one too (the unbatched way)
    /// with `drawEach`.
    void step(int n, bool drawEach, float yaw, float pitch);
    void drawBatch(int n, float yaw, float pitch);
    /// Corners and texture coordinates of the batched quads.
    float batchVertices_[kPoolSize * 4 * 3] = {};
    float batchTexCoords_[kPoolSize * 4 * 2] = {};
};

} // namespace QELEngine
