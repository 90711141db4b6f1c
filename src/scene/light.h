#pragma once
/// @file
/// Light records the renderer reads while it draws: a point light with a
/// cube shadow map, a cone light with a 2D shadow map and a projected image,
/// and a directional light. The application sets the public fields.
#include "math/matrix.h"
#include "math/vector.h"

#include <memory>
#include <string>

namespace QELEngine {

class GLTexture;

/// What the renderer keeps of a light between frames (its cached shadow
/// casters); it goes with the light.
class LightRenderCache {
public:
    virtual ~LightRenderCache() = default;
};

/// The "light_shadowsize" setting, checked: a whole number from
/// kMinShadowSize to the smallest of kMaxShadowSize and the driver's largest
/// cube-map, 2D texture, renderbuffer and viewport size. Anything else (a
/// missing key included) is fatal, with a message that begins with
/// `operation` and names the key, the value and the accepted range. Needs a
/// current GL context for the driver's limits.
int shadowSizeSetting(const std::string& operation);
/// Below this a map is a few blotches: the 3 x 3 filter alone spans four texels.
constexpr int kMinShadowSize = 16;
/// A point light's map at 4096 is six 64 MiB faces (384 MiB) beside a 64 MiB
/// depth buffer and the 64 MiB of white it is first filled from; 8192 would
/// take four times that per light, more than the memory of most cards and,
/// on a software driver, of the machine.
constexpr int kMaxShadowSize = 4096;

/// A light the renderer draws a pass for. The application owns its lights
/// and lists them in Renderer::lights.
class Light {
public:
    ///@{
    /// What getType returns for LightOmni, LightSpot and LightDirect.
    static constexpr int kOmni = 1;
    static constexpr int kSpot = 2;
    static constexpr int kDirect = 3;
    ///@}

    /// kOmni, kSpot or kDirect: the pass the renderer draws the light with
    /// ("LightOmni", "LightSpot", "LightDirect").
    virtual int getType() const = 0;
    virtual ~Light() = default;

    /// Written by the renderer's visibility test each frame while
    /// `testVisibility` is set; a light starts out tested and drawn.
    bool visible = true;
    /// Clear it to keep `visible` as the application sets it. Directional
    /// lights are never tested.
    bool testVisibility = true;
    /// The renderer's; none until it draws the light's shadows from a cache.
    std::unique_ptr<LightRenderCache> renderCache;
};

// Shadow maps hold the light-to-surface distance over the light's radius,
// packed into the four 8-bit channels. They start out (and are cleared to)
// opaque white, which reads as "nothing in the way". They are sampled
// without filtering: filtering packed values would mix their digits.

/// A point light. Needs the configuration ("light_shadowsize") and a current
/// GL context.
class LightOmni : public Light {
public:
    LightOmni();
    ~LightOmni() override;
    LightOmni(const LightOmni&) = delete;
    LightOmni& operator=(const LightOmni&) = delete;
    int getType() const override { return kOmni; }

    Vec3 position;       ///< world coordinates
    Vec3 color{1, 1, 1}; ///< scene::light_color in its pass; may exceed 1
    float radius = 200.0f; ///< reach, and far plane of the shadow faces
    /// Whether a shadow map is drawn for it (while "light_shadowtype" is not 0).
    bool castShadows = true;
    GLTexture* shadowMap = nullptr; ///< cube, "light_shadowsize" square; owned
};

/// A cone light along `direction` with an opening of `angle` degrees.
class LightSpot : public Light {
public:
    LightSpot();
    ~LightSpot() override;
    LightSpot(const LightSpot&) = delete;
    LightSpot& operator=(const LightSpot&) = delete;
    int getType() const override { return kSpot; }

    Vec3 position;            ///< world coordinates
    Vec3 direction{0, -1, 0}; ///< the cone's axis; need not be of unit length
    Vec3 color{1, 1, 1};      ///< scene::light_color in its pass
    float radius = 200.0f;    ///< reach, and far plane of the shadow map
    float angle = 60.0f;      ///< full opening of the cone, degrees
    /// Whether a shadow map is drawn for it (while "light_shadowtype" is not 0).
    bool castShadows = true;
    Mat4 spotTransform = identityMatrix(); ///< written by the spot lighting pass
    GLTexture* shadowMap = nullptr; ///< 2D, "light_shadowsize" square; owned
    GLTexture* spotMap = nullptr;   ///< the projected image, a soft disc; owned
};

/// Light from infinitely far along `direction`: no reach, no shadow map.
class LightDirect : public Light {
public:
    int getType() const override { return kDirect; }

    Vec3 direction{0, -1, 0}; ///< the way the light travels, world coordinates
    Vec3 color{1, 1, 1};      ///< scene::light_color in its pass
};

} // namespace QELEngine
