#pragma once
/// @file
/// Immediate-mode drawing helpers and read-back of the fixed-function matrices.
#include "math/matrix.h"

namespace QELEngine {

/// One textured quad in the plane z = 0 with corners (x0, y0) and (x1, y1)
/// and texture coordinates (s0, t0) and (s1, t1), under whatever matrices,
/// textures and states are current.
void drawQuad(float x0, float y0, float x1, float y1, float s0, float t0, float s1, float t1);

/// Pushes both matrices, loads `projection` and an identity modelview, and
/// leaves the modelview selected; popMatrices pops them again.
void pushMatrices(const Mat4& projection);
/// Pops what pushMatrices pushed and leaves the modelview selected.
void popMatrices();

///@{
/// The GL modelview or projection matrix now current, read back from the driver.
Mat4 currentModelviewMatrix();
Mat4 currentProjectionMatrix();
///@}
/// Projection x modelview: object to clip coordinates.
Mat4 currentMvpMatrix();

} // namespace QELEngine
