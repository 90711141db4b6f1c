#pragma once
/// @file
/// The renderer: what is drawn (the camera and the application's lists of
/// objects, lights and particle systems, an optional water surface and level
/// mesh) and with what (render targets, the engine materials and the block
/// of scene values that material passes read), and the frame that draws it.
#include "gl/gl.h"
#include "math/matrix.h"
#include "math/vector.h"
#include "render/frustum.h"
#include "scene/model.h"
#include "scene/scene_values.h"

#include <cstdint>
#include <string>
#include <vector>

namespace QELEngine {

class Camera;
class Config;
class GLFBO;
class GLTexture;
class Light;
class LightDirect;
class LightOmni;
class LightSpot;
class Material;
class Object;
class ObjectMesh;
class ParticleSystem;
class ShadowCache;

/// A horizontal square centred on the vertical axis, spanning -halfSize to
/// +halfSize in x and z at world height `height`.
struct WaterPlane {
    float halfSize = 500; ///< half the edge, world units
    float height = 0;     ///< world y of the surface; bodies below it float up
};

/// A vertex of the level mesh (32 bytes).
struct LevelVertex {
    Vec3 position;  ///< offset 0
    Vec2 texCoord;  ///< offset 12
    Vec3 normal;    ///< offset 20
};
static_assert(sizeof(LevelVertex) == 32, "LevelVertex is the level's buffer layout");

/// One chunk of the level with four levels of detail.
struct LevelChunk {
    ///@{
    /// Corners of the box around the chunk, world coordinates.
    Vec3 boxMin, boxMax;
    ///@}
    Vec3 center;      ///< middle of the chunk, from which its distance to the eye is measured
    float radius = 0; ///< sphere around center holding the chunk
    unsigned int* indices[4] = {}; ///< triangle lists in client memory, owned (new[])
    int indexCounts[4] = {};       ///< indices in each list (3 per triangle)
};

/// A static world mesh in world coordinates, cut into chunks, with one
/// material. The renderer draws and releases it; the application builds it.
struct LevelMesh {
    float lodDistances[3] = {}; ///< eye distances of levels of detail 1, 2 and 3
    int chunkCount = 0; ///< entries in chunks
    LevelChunk* chunks = nullptr; ///< owned (new[])
    Material* material = nullptr; ///< not owned
    VertexBuffer vertexBuffer;    ///< stride 32
    LevelVertex* vertices = nullptr; ///< owned (new[])
};

/// Wall-clock milliseconds of the stages of the last frame, while
/// Renderer::timeStages is set.
struct RenderStageTimes {
    double camera = 0;       ///< camera, listener, gravity and buoyancy
    double shadows = 0;      ///< visibility queries and shadow maps
    double windowScene = 0;  ///< the lit scene on the window, particles excepted
    double sceneTexture = 0; ///< filling the scene texture (the second drawing, particles excepted, or the copy)
    double particles = 0;    ///< drawing and advancing the particle systems
    double water = 0;        ///< the water surface
    double bloom = 0;        ///< the bloom, when "effect_hdr" is on
};

/// What the shadow passes of the last frame did.
struct ShadowCounts {
    int cacheDraws = 0;     ///< light caches drawn again (every face of each)
    int facesFromCache = 0; ///< map faces copied from their cache, with the moving casters over them
    int facesKept = 0;      ///< map faces left as they were
    int facesDrawn = 0;     ///< map faces drawn in full, without a cache
};

/// How many draws the last frame asked the driver for.
struct DrawCounts {
    int sceneDraws = 0;  ///< subsets and level chunks of the lit scene, every pass and drawing counted
    int shadowDraws = 0; ///< subsets drawn into shadow maps and their caches
};

/// Draws the scene each frame: the application's objects, lights and
/// particle systems, the water and the level, lit pass by pass through
/// their materials (docs/content-guide.md lists the passes). Made once with
/// create; the application deletes it (or Engine::destroy does) and keeps
/// ownership of the items in its lists.
///
/// The scene values (time, light values, matrices, scene textures) are the
/// renderer's own fields, published for material passes to read while the
/// renderer exists; each pass writes the ones it needs right before binding.
class Renderer : public SceneValues {
public:
    /// Creates the renderer on the first call (needs the engine's systems:
    /// GL context, configuration, physics, resource cache); later calls
    /// return it unchanged.
    static Renderer* create();
    /// The instance, or null before create and after destruction.
    static Renderer* get();
    /// Empties the lists (their items are the application's), releases the
    /// water, the level and everything the renderer made.
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    /// One frame: camera and listener, gravity and buoyancy for the next
    /// physics step, the lit scene on the window and, for the water and the
    /// bloom, in `sceneTexture`; the water, and the bloom.
    void render();

    /// How the frame fills `sceneTexture`. Off (the default): the lit scene
    /// is drawn once, on the window, and scaled down into the texture,
    /// which the frame fills only while something reads it (the water, the
    /// bloom, or a material of the scene bound to scene::viewport_map).
    /// The texture then holds the window's picture: translucent surfaces
    /// with their Ambient pass only, the particles where the window shows
    /// them. On: the scene is drawn a second time into the texture, with
    /// the translucent surfaces lit too. Either way the particles advance
    /// by twice the frame time per frame. Without EXT_framebuffer_blit, or
    /// with a multisampled window, the scene is always drawn twice.
    bool drawSceneTwice = false;
    /// Shadow maps from a cache (the default): each shadow-casting light
    /// keeps a map of the casters that stand still, redrawn only when the
    /// light moves or changes, the shadow setting or map size changes, or
    /// one of those casters moves, changes or leaves the scene (or another
    /// caster settles and joins them). Each frame a face of the light's map
    /// starts from the cache and gets the moving casters that reach it; a
    /// face that no moving caster reaches, and that holds the same as last
    /// frame, is left as it is. The picture is the same as without. Off:
    /// every map is drawn in full every frame. Needs EXT_framebuffer_blit,
    /// and maps of at most kMaxCachedShadowSize; otherwise maps are drawn
    /// in full.
    bool cacheShadows = true;
    /// Frames a caster must keep its placement before it joins the cache:
    /// a body that only pauses is not worth redrawing the cache for.
    int shadowCacheSettleFrames = 30;
    /// A cache holds colour and depth for every face: twice the memory of
    /// the light's map itself (at 2048, 192 MiB for a point light).
    static constexpr int kMaxCachedShadowSize = 2048;
    ShadowCounts shadowCounts; ///< the last frame's
    /// One pass less per frame (the default): the first light that is in
    /// view and was found visible the frame before is folded into the base
    /// pass. Every opaque surface whose material has that light's combined
    /// pass ("AmbientLightOmni", "AmbientLightSpot", "AmbientLightDirect")
    /// is laid down with the ambient light and that light together, in one
    /// pass that also fills the depth buffer; the other lights add their
    /// passes onto it as before. A surface whose material has no combined
    /// pass takes its Ambient pass and then every light's pass, the folded
    /// light's included, and translucent surfaces are drawn as before. The
    /// picture is the same, but for the rounding of one sum made in the
    /// shader instead of the framebuffer (at most 2/255 a channel). Off:
    /// the Ambient pass, then one pass per light, for every surface.
    bool foldAmbient = true;
    /// With a light folded in, the base pass draws what is near the eye
    /// first: objects in front of the room around the eye before it, the
    /// nearest first, and each subset nearest cluster first. The depth test
    /// then rejects most of what is hidden before it is shaded.
    bool nearFirstBase = true;
    /// The light the last frame folded into its base pass, or null.
    const Light* foldedLight = nullptr;
    DrawCounts drawCounts; ///< the last frame's

    /// Draws chunk `index` of `level` at the level of detail its distance
    /// from `eye` selects. Binds no material.
    void drawLevelChunk(int index, const Vec3& eye);
    /// Makes `texture` (a cube face 0..5, or its own target with face -1)
    /// the colour target of `fbo`, which GLFBO::set has just bound; null
    /// attaches the target's own colour texture.
    void attachTexture(GLFBO* fbo, GLTexture* texture, int face = -1);

    /// Lighting passes (camera matrices loaded, modelview mode selected).
    /// `translucent` picks the subsets whose "Ambient" pass blends.
    void ambientPass(bool translucent);
    ///@{
    /// The light's pass ("LightOmni", "LightSpot", "LightDirect") over
    /// every subset and level chunk it reaches, added onto the Ambient
    /// pass; nothing for a point or spot light found not visible.
    void omniLightPass(LightOmni* light, bool translucent);
    void spotLightPass(LightSpot* light, bool translucent);
    void directionalLightPass(LightDirect* light, bool translucent);
    ///@}
    ///@{
    /// Shadow maps of a visible shadow-casting light, while shadows are on.
    void omniShadowPass(LightOmni* light);
    void spotShadowPass(LightSpot* light);
    ///@}
    /// Frustum test, then an occlusion query of the light's sphere against
    /// the depth of the opaque Ambient pass; sets the light's `visible`.
    void testLightVisibility(Light* light);
    /// The glow around the bright parts of `sceneTexture`, added onto the window.
    void bloom();

    Camera* camera = nullptr;      ///< owned; an application that replaces it deletes the old one
    WaterPlane* water = nullptr;   ///< owned
    LevelMesh* level = nullptr;    ///< owned
    /// Acceleration given to every body each frame (and the camera's, if it
    /// falls); zero at first, so nothing falls until the application sets it.
    Vec3 gravity;
    std::vector<Object*> objects;                 ///< the application's
    std::vector<Light*> lights;                   ///< the application's
    std::vector<ParticleSystem*> particleSystems; ///< the application's
    GLFBO* sceneFbo = nullptr;     ///< 512 x 512, for the scene texture and the bloom
    GLFBO* shadowFbo = nullptr;    ///< "light_shadowsize" square at first; follows the size of the map drawn
    /// The 512 x 512 picture of the scene: scene::viewport_map in the
    /// window's passes, read by the water and the bloom.
    GLTexture* sceneTexture = nullptr;
    ///@{
    /// The bloom's intermediate targets, 512 x 512.
    GLTexture* brightTexture = nullptr;
    GLTexture* blurTexture = nullptr;
    ///@}
    Material* depthMaterial = nullptr; ///< "DepthPass"
    Material* waterMaterial = nullptr; ///< "Ambient"
    Material* hdrMaterial = nullptr;   ///< "BrightPass", "BlurPass"
    GLuint occlusionQuery = 0; ///< the query object of the light visibility test
    ObjectMesh* lightProxy = nullptr; ///< "sphere.qmdl", radius 5

    static constexpr int kTargetSize = 512; ///< edge of the scene texture and the bloom targets

    /// Measures the frame's stages into `stageTimes`. Each stage then ends
    /// with glFinish, so that the driver's work is counted in the stage that
    /// asked for it (and the frame runs a little slower): for benchmarks.
    bool timeStages = false;
    RenderStageTimes stageTimes; ///< the last frame's, while timeStages is set

private:
    friend class ShadowCache;
    Renderer() = default;

    void applyGravity();
    void loadCameraMatrices();
    /// The lit scene into whatever target is bound: the opaque base pass
    /// is drawn by the caller; this draws the light passes of one phase.
    void lightPasses(bool translucent, const Light* folded);
    /// Additive blending without depth writes, and the wireframe overlay when
    /// it is switched on: what every light phase starts from.
    void beginLightPasses(const Config* config);
    void drawWireframe();
    void drawParticles();
    void advanceParticles();
    void drawWater();
    /// The second drawing of the lit scene, into sceneTexture.
    void drawSceneTexture(const Config* config, Light* folded);
    /// Whether anything this frame reads sceneTexture.
    bool sceneTextureRead(const Config* config) const;
    /// The window's picture, scaled into sceneTexture.
    void copyWindowToSceneTexture();
    /// One pass over the scene: the material pass it binds, and the light
    /// it reaches from when it is a point or spot light's.
    struct ScenePass {
        const std::string* name = nullptr;
        bool ambient = false; ///< the Ambient pass's rules: translucent blending, no reach test
        const Vec3* lightPosition = nullptr;
        float lightRadius = 0;
        /// The base pass (`ambient` set): the combined pass that a material
        /// having it is bound with, where the folded light reaches, with
        /// `foldedColor` as the light's colour. The folded light's own pass:
        /// the combined pass whose materials it skips.
        const std::string* folded = nullptr;
        Vec3 foldedColor;
    };
    /// The subsets of every drawable object that pass `translucent` and the
    /// light reach test, through the pass's material pass.
    void drawObjects(const ScenePass& pass, bool translucent);
    void drawLevel(const ScenePass& pass, int kind);
    /// The opaque surfaces laid down, with `folded` (null: none) folded in
    /// where their materials allow.
    void basePass(Light* folded);
    /// Where each object stands from the eye, for the base pass.
    struct NearEntry {
        int holdsEye;   ///< 1 for an object whose bounds hold the eye
        float distance; ///< from the eye to its bounding sphere
        int index;      ///< into objects
        Vec3 eye;       ///< the eye in its coordinates
    };
    /// Orders the drawable objects for the base pass into nearOrder_.
    void orderNearFirst();
    std::vector<NearEntry> nearOrder_;
    std::vector<std::pair<float, int>> subsetOrder_;
    /// The light to fold into this frame's base pass, or null.
    Light* chooseFoldedLight();
    /// The light's scene values, as its pass reads them; false for a point
    /// or spot light found not visible, which draws nothing.
    bool writeLightValues(Light* light);
    /// The light's additive pass; for the `folded` light, only over the
    /// surfaces the base pass did not light.
    void lightPass(Light* light, bool translucent, const Light* folded);
    /// The shadow map of a point or spot light.
    void shadowPass(Light* light);
    /// What a caster looks like to a shadow map; equal keys draw the same.
    struct CasterKey {
        Mat4 transform;
        std::uint64_t castingSubsets = 0; ///< a bit per subset with a material (folded beyond 64)
        int castingCount = 0;             ///< subsets with a material
        int subsets = 0;
        bool drawable = false;
        bool operator==(const CasterKey& other) const;
        bool operator!=(const CasterKey& other) const { return !(*this == other); }
    };
    /// An entry of `objects` as the frame before saw it, and for how many
    /// frames it has kept its key.
    struct CasterTrack {
        const Object* object = nullptr;
        CasterKey key;
        int stillFrames = 0;
    };
    /// The view of one shadow map: its faces' views (six for a cube map).
    struct ShadowView;
    static CasterKey casterKey(const Object* object);
    void trackCasters();
    bool settled(size_t index) const;
    /// Every drawable object's subsets with a material, into the bound
    /// target, or only the objects whose entry in `include` is set.
    void drawCasters(const Vec3& lightPosition, float lightRadius, const std::vector<char>* include = nullptr);
    void drawShadowMap(Light* light, const ShadowView& view);
    ShadowCache* usableCache(Light* light, const ShadowView& view);
    bool cacheHolds(const ShadowCache& cache, const ShadowView& view) const;
    void redrawCache(ShadowCache& cache, const ShadowView& view);
    void refreshFace(ShadowCache& cache, const ShadowView& view, int face);
    /// Remakes shadowFbo at the size of `map` when it has another.
    void fitShadowFbo(const GLTexture* map);
    /// Pushes the modelview with a drawable object's placement and extracts
    /// the frustum in its coordinates. False, with the matrix popped again,
    /// when the object is null, not drawable, outside the view, or (with a
    /// light) out of the light's reach.
    bool beginObject(Object* object, const Vec3* lightPosition, float lightRadius, Mat4& transform, Mat4& clip);
    void finishTargetPass();
    void windowViewport();

    /// Ends the stage that began at the last call and adds its time to `into`.
    void endStage(double& into);

    Frustum frustum_;
    std::vector<CasterTrack> casterTracks_; ///< one per entry of `objects`
    std::vector<char> includeScratch_;
    /// EXT_framebuffer_blit is there (and the window is not multisampled,
    /// for copying it).
    bool canBlit_ = false;
    bool canCopyWindow_ = false;
    double stageStart_ = 0;
    Mat4 cameraProjection_ = identityMatrix();
    Mat4 cameraView_ = identityMatrix();
};

} // namespace QELEngine
