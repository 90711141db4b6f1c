#pragma once
/// @file
/// The values that the renderer supplies to material passes through the
/// "scene::" uniform bindings, and where binding finds them.
#include "math/matrix.h"
#include "math/vector.h"

namespace QELEngine {

class Camera;
class GLTexture;

/// The renderer-supplied values in their file-format order.
enum class SceneValue {
    Time,              ///< "scene::time", float
    LightInvRadius,    ///< "scene::light_iradius", float
    LightColor,        ///< "scene::light_color", vec3
    LightPosition,     ///< "scene::light_position", vec3
    LightDirection,    ///< "scene::light_direction", vec3
    ViewPosition,      ///< "scene::view_position", vec3
    AmbientColor,      ///< "scene::ambient_color", vec3
    Mvp,               ///< "scene::mvp", mat4
    World,             ///< "scene::world", mat4
    ViewportTransform, ///< "scene::viewport_transform", mat4
    SpotTransform,     ///< "scene::spot_transform", mat4
    ShadowMap,         ///< "scene::shadow_map", sampler2D or samplerCube
    ViewportMap,       ///< "scene::viewport_map", sampler2D
    SpotMap,           ///< "scene::spot_map", sampler2D
};

/// One shared block that the renderer's passes overwrite right before each
/// material pass is bound; binding reads it at that moment. A texture is
/// absent while its pointer is null.
struct SceneValues {
    float time = 0; ///< the frame's tick count, milliseconds
    float lightInvRadius = 0;  ///< 1 / radius of the point or spot light being drawn
    /// The colour of the light being drawn; the ambient colour in the Ambient pass.
    Vec3 lightColor;
    Vec3 lightPosition;  ///< world position of the point or spot light being drawn
    Vec3 lightDirection; ///< world direction of the spot or directional light being drawn
    Vec3 viewPosition;   ///< world position of the camera, in the light passes
    /// The light that lights every surface from everywhere: scene::light_color
    /// of the Ambient pass, and scene::ambient_color of every pass, for the
    /// passes that add a light to it. Black at first.
    Vec3 ambientColor;
    /// Projection x modelview of the draw: object to clip coordinates.
    Mat4 mvp = identityMatrix();
    /// The drawn object's placement, object to world coordinates.
    Mat4 world = identityMatrix();
    /// World coordinates to the scene texture's coordinates (x, y in 0..1 after the divide by w).
    Mat4 viewportTransform = identityMatrix();
    /// World coordinates to the spot light's map coordinates, as viewportTransform.
    Mat4 spotTransform = identityMatrix();
    GLTexture* shadowMap = nullptr;   ///< not owned
    GLTexture* viewportMap = nullptr; ///< not owned
    GLTexture* spotMap = nullptr;     ///< not owned
    /// The camera of the frame being drawn; billboards turn towards it.
    const Camera* camera = nullptr;   ///< not owned
};

/// The renderer publishes its block once it exists and withdraws it (null)
/// when it is destroyed. The block stays the publisher's.
void publishSceneValues(SceneValues* values);
/// Takes `texture` out of the published block wherever it stands, before it
/// is deleted: a light that goes takes its maps with it, or the next pass
/// bound would touch them.
void withdrawSceneTexture(const GLTexture* texture);
/// The published block, or null: binding then treats the scene textures as
/// absent and skips the other scene uniforms.
const SceneValues* publishedSceneValues();

} // namespace QELEngine
