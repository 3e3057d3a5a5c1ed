/*
 * Small value types and helpers for positions, directions, colours and transforms. Vectors and
 * colours are plain floats whose equality compares exactly, so two results that differ only by
 * rounding are not equal. The interpolation and stepping helpers stop at their target instead of
 * passing it. Angles go in and out in degrees.
 */
#pragma once
#include <cmath>

namespace platform {

struct Vec2 {
    float x = 0, y = 0;
    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr bool operator==(const Vec2&) const = default;
    float length() const { return std::sqrt(x * x + y * y); }
    // The unsigned angle between two directions, in degrees (0 when either is zero).
    static float angle(Vec2 from, Vec2 to) {
        const float d = from.length() * to.length();
        // Also covers very short vectors: two of length 1e-7 give 1e-14 and answer 0 instead of
        // dividing by almost nothing.
        if (d <= 1e-12f)
            return 0;
        float c = (from.x * to.x + from.y * to.y) / d;
        // Rounding can leave the cosine a hair outside -1 to 1, where acos returns NaN.
        c = c < -1 ? -1 : (c > 1 ? 1 : c);
        return std::acos(c) * 57.29577951308232f;
    }
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
    constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vec3& operator+=(Vec3 o) {
        x += o.x, y += o.y, z += o.z;
        return *this;
    }
    constexpr bool operator==(const Vec3&) const = default;
    constexpr Vec2 xy() const { return {x, y}; }
    float length() const { return std::sqrt(x * x + y * y + z * z); }
    static constexpr Vec3 one() { return {1, 1, 1}; }
};

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr bool operator==(const Color&) const = default;
};

// Column-major affine 4x4 matrix: enough for transform hierarchies.
struct Mat4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    // Translation * rotation (Euler degrees, applied Z, then X, then Y) * scale.
    static Mat4 trs(Vec3 t, Vec3 eulerDegrees, Vec3 s);
    Mat4 operator*(const Mat4& o) const;
    Vec3 transformPoint(Vec3 p) const;
    Vec3 translation() const { return {m[12], m[13], m[14]}; }
    Mat4 inverse() const;
};

constexpr float kDegToRad = 3.14159265358979323846f / 180.0f;

// t is held to 0..1, so lerp(2, 10, 0.25) is 4 and lerp(2, 10, 1.5) is 10, not 14.
constexpr float lerp(float a, float b, float t) {
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    return a + (b - a) * t;
}
constexpr float clamp(float v, float lo, float hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}
// From a towards b by t (clamped to 0..1).
constexpr Vec3 lerp(Vec3 a, Vec3 b, float t) {
    return a + (b - a) * clamp(t, 0, 1);
}
// From `current` towards `target` by at most `maxDelta`, never past it.
inline float moveTowards(float current, float target, float maxDelta) {
    // The last step returns the target itself, so callers can test for arrival with ==: from 0 to
    // 10 by 3 gives 3, 6, 9, 10.
    if (std::abs(target - current) <= maxDelta)
        return target;
    return current + (target > current ? maxDelta : -maxDelta);
}
inline Vec3 moveTowards(Vec3 current, Vec3 target, float maxDelta) {
    const Vec3 d = target - current;
    const float len = d.length();
    // The zero test matters only for a negative maxDelta, where the first test fails and the
    // division below would be by zero.
    if (len <= maxDelta || len == 0)
        return target;
    return current + d * (maxDelta / len);
}

}  // namespace platform
