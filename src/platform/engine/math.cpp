/*
 * Builds quaternions from an axis and angle, from euler degrees and from a viewing direction.
 * Normalizing a near-zero quaternion, or looking along a near-zero direction, gives the identity
 * instead of dividing by almost nothing.
 */
#include "platform/engine/math.hpp"

namespace gb {

Quat normalized(const Quat& q) {
    const float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (len < 1e-9f) return {};
    return {q.x / len, q.y / len, q.z / len, q.w / len};
}

Quat Quat::angle_axis(float degrees, const Vec3& axis) {
    const Vec3 n = normalized(axis);
    // Quaternions use half the angle: 90 degrees about y gives about (0, 0.707, 0, 0.707).
    const float half = degrees * kDegToRad * 0.5f;
    const float s = std::sin(half);
    return {n.x * s, n.y * s, n.z * s, std::cos(half)};
}

Quat Quat::from_euler(const Vec3& degrees) {
    // The right factor acts first, so swapping factors changes the rotation.
    return angle_axis(degrees.y, {0, 1, 0}) * angle_axis(degrees.x, {1, 0, 0}) *
           angle_axis(degrees.z, {0, 0, 1});
}

Quat Quat::look_rotation(const Vec3& forward, const Vec3& up) {
    const Vec3 f = normalized(forward);
    if (length(f) < 1e-6f) return {};
    Vec3 r = normalized(cross(up, f));
    if (length(r) < 1e-6f) r = {1, 0, 0};  // forward is parallel to up
    const Vec3 u = cross(f, r);
    // Rotation matrix with columns r, u, f, turned into a quaternion.
    const float m00 = r.x, m01 = u.x, m02 = f.x;
    const float m10 = r.y, m11 = u.y, m12 = f.y;
    const float m20 = r.z, m21 = u.z, m22 = f.z;
    const float trace = m00 + m11 + m22;
    Quat q;
    // Each branch divides by four times a component known to be large, which avoids dividing by
    // nearly zero. Facing (0, 0, -1) with y up gives the diagonal -1, 1, -1, so the m11 branch
    // runs with s = 4 and yields (0, 1, 0, 0).
    if (trace > 0) {
        const float s = std::sqrt(trace + 1.0f) * 2;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        const float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        const float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        const float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return normalized(q);
}

}  // namespace gb
