#pragma once
/// @file
/// Column-major 4x4 matrices laid out as OpenGL 1.x expects them: element of
/// row r, column c at index r + 4c, translation in elements 12 to 14. Points
/// are columns multiplied on the right. Angles are in degrees.
#include "math/vector.h"

namespace QELEngine {

/// A 4x4 matrix in the layout above; uninitialised when default-made.
struct Mat4 {
    float m[16]; ///< column-major: row r, column c at r + 4c
    ///@{
    /// Element `i` of the column-major array (0 to 15).
    float& operator[](int i) { return m[i]; }
    float operator[](int i) const { return m[i]; }
    ///@}
    ///@{
    /// The sixteen floats, as glLoadMatrixf and glUniformMatrix4fvARB take them.
    const float* data() const { return m; }
    float* data() { return m; }
    ///@}
};

/// The identity.
Mat4 identityMatrix();
/// Sixteen values given row by row, as a matrix is written out in text.
Mat4 fromRows(float m00, float m01, float m02, float m03,
              float m10, float m11, float m12, float m13,
              float m20, float m21, float m22, float m23,
              float m30, float m31, float m32, float m33);
/// The product a·b: b is applied to a point first.
Mat4 operator*(const Mat4& a, const Mat4& b);
/// M·p for a point p (w = 1), without the projective divide.
Vec3 transformPoint(const Mat4& m, const Vec3& p);

/// Elements 12 to 14: where the matrix moves the origin.
inline Vec3 getTranslation(const Mat4& m) { return {m[12], m[13], m[14]}; }
/// The matrix glTranslatef multiplies on.
Mat4 translationMatrix(const Vec3& v);
/// The matrix glScalef multiplies on.
Mat4 scaleMatrix(const Vec3& v);
/// The inverse of a matrix whose last row is (0, 0, 0, 1) (rotations,
/// scales, shears and translations); the identity for a singular one.
Mat4 affineInverse(const Mat4& m);
/// The matrix glRotatef multiplies on; the axis is used as given, not normalised.
Mat4 rotationMatrix(float angle, const Vec3& axis);
/// gluLookAt.
Mat4 lookAtMatrix(const Vec3& eye, const Vec3& target, const Vec3& up);
/// gluPerspective; the identity for a degenerate frustum.
Mat4 perspectiveMatrix(float fovy, float aspect, float zNear, float zFar);
/// glOrtho.
Mat4 orthoMatrix(float left, float right, float bottom, float top, float zNear, float zFar);
/// View matrix of cube-map face 0..5 (+X, -X, +Y, -Y, +Z, -Z) seen from `position`.
Mat4 cubeFaceMatrix(int face, const Vec3& position);
/// Clip coordinates to shadow-map texture coordinates: x and y to [0, 1], z' = w.
Mat4 shadowBiasMatrix();

/// Degrees to radians with the engine's rounded pi, rounded to float.
float toRadians(float degrees);

} // namespace QELEngine
