#pragma once
/// @file
/// Single-precision vectors. Vec4 is mostly used for colours (r, g, b, a).

namespace QELEngine {

/// A texture coordinate or 2D offset; zero when default-made.
struct Vec2 {
    ///@{
    /// The components.
    float x = 0, y = 0;
    ///@}
    Vec2() = default;
    /// (x_, y_).
    Vec2(float x_, float y_) : x(x_), y(y_) {}
};

/// A position, direction or RGB colour (x, y, z as r, g, b); zero when default-made.
struct Vec3 {
    ///@{
    /// The components.
    float x = 0, y = 0, z = 0;
    ///@}
    Vec3() = default;
    /// (x_, y_, z_).
    Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
};

/// Four floats, mostly a colour with alpha (x, y, z, w as r, g, b, a).
struct Vec4 {
    ///@{
    /// The components.
    float x, y, z, w;
    ///@}
    Vec4() = default; ///< uninitialised, like the other plain colour records
    /// (x_, y_, z_, w_).
    Vec4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
};

///@{
/// Component-wise arithmetic.
inline Vec3 operator-(const Vec3& v) { return {-v.x, -v.y, -v.z}; }
inline Vec3 operator+(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator*(const Vec3& v, float s) { return {v.x * s, v.y * s, v.z * s}; }
inline Vec3 operator/(const Vec3& v, float s) { return {v.x / s, v.y / s, v.z / s}; }
inline Vec4 operator*(const Vec4& v, float s) { return {v.x * s, v.y * s, v.z * s, v.w * s}; }
///@}

/// Euclidean length.
float length(const Vec3& v);
/// v / length(v), or (0, 1, 0) when v is shorter than 0.000001.
Vec3 normalize(const Vec3& v);
/// Dot product.
inline float dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
/// Cross product a × b (right-handed).
inline Vec3 cross(const Vec3& a, const Vec3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

} // namespace QELEngine
