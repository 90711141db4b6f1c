#pragma once
// Names and helpers shared by the renderer's pass files; not for users.
#include "math/matrix.h"

#include <string>

namespace QELEngine {

class Light;
class LightSpot;

// Material pass names, built once: binding looks passes up by name at
// every draw.
extern const std::string kAmbientPass;
extern const std::string kOmniPass;
extern const std::string kSpotPass;
extern const std::string kDirectPass;
// The passes that lay a surface down in the ambient light and one light.
extern const std::string kAmbientOmniPass;
extern const std::string kAmbientSpotPass;
extern const std::string kAmbientDirectPass;
extern const std::string kDepthPass;
extern const std::string kBrightPass;
extern const std::string kBlurPass;

// Configuration keys read every frame.
extern const std::string kShadowTypeKey;
extern const std::string kWireframeKey;
extern const std::string kHdrKey;

// The pass a light adds itself in, and the pass that lays a surface down
// in the ambient light and that light at once.
const std::string& lightPassName(const Light* light);
const std::string& foldedPassName(const Light* light);

int windowWidth();
int windowHeight();

// The view a spot light sees its cone through, for its shadow map and its
// light: up is +y, or +z for a light pointing straight up or down, where +y
// would be the view direction itself and leave no view at all.
Mat4 spotViewMatrix(const LightSpot* light);

} // namespace QELEngine
