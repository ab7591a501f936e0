// The vector, matrix, quaternion and plane helpers. Results follow the classic Direct3D helper
// library (left-handed, row vectors) so that scene data authored against it looks the same.
#include "core/Math.h"

#include <cmath>

namespace voxra {

float Vec2Length(Vector2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }

float Vec3Length(Vector3 v) { return std::sqrt(Vec3LengthSq(v)); }

// A zero-length vector comes back as the zero vector instead of being divided by zero.
Vector3 Vec3Normalize(Vector3 v)
{
    float len = Vec3Length(v);
    if (len == 0.0f) {
        return {};
    }
    return v * (1.0f / len);
}

// Multiplies the point as a row vector [x y z 1] by m, so the fourth row (_41 to _43) carries the
// translation.
Vector4 Vec3Transform(Vector3 v, const Matrix& m)
{
    return {v.x * m._11 + v.y * m._21 + v.z * m._31 + m._41,
            v.x * m._12 + v.y * m._22 + v.z * m._32 + m._42,
            v.x * m._13 + v.y * m._23 + v.z * m._33 + m._43,
            v.x * m._14 + v.y * m._24 + v.z * m._34 + m._44};
}

// The homogeneous result is divided by w; when w is exactly 0, the undivided x, y and z are
// returned.
Vector3 Vec3TransformCoord(Vector3 v, const Matrix& m)
{
    Vector4 r = Vec3Transform(v, m);
    if (r.w == 0.0f) {
        return {r.x, r.y, r.z};
    }
    float inv = 1.0f / r.w;
    return {r.x * inv, r.y * inv, r.z * inv};
}

// Direction only: the implied w is 0, so translation is ignored. Under non-uniform scaling, a
// normal needs the inverse transpose of m instead.
Vector3 Vec3TransformNormal(Vector3 v, const Matrix& m)
{
    return {v.x * m._11 + v.y * m._21 + v.z * m._31,
            v.x * m._12 + v.y * m._22 + v.z * m._32,
            v.x * m._13 + v.y * m._23 + v.z * m._33};
}

Vector4 Vec4Transform(Vector4 v, const Matrix& m)
{
    return {v.x * m._11 + v.y * m._21 + v.z * m._31 + v.w * m._41,
            v.x * m._12 + v.y * m._22 + v.z * m._32 + v.w * m._42,
            v.x * m._13 + v.y * m._23 + v.z * m._33 + v.w * m._43,
            v.x * m._14 + v.y * m._24 + v.z * m._34 + v.w * m._44};
}

// Exact comparison: a matrix that is off the identity only by rounding error still reports false.
bool MatrixIsIdentity(const Matrix& m)
{
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            if (m.m[r][c] != (r == c ? 1.0f : 0.0f)) {
                return false;
            }
        }
    }
    return true;
}

// With row vectors, v * (a * b) applies a first and then b.
Matrix MatrixMultiply(const Matrix& a, const Matrix& b)
{
    Matrix out;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            out.m[r][c] = a.m[r][0] * b.m[0][c] + a.m[r][1] * b.m[1][c] + a.m[r][2] * b.m[2][c] +
                          a.m[r][3] * b.m[3][c];
        }
    }
    return out;
}

Matrix MatrixTranspose(const Matrix& m)
{
    Matrix out;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            out.m[r][c] = m.m[c][r];
        }
    }
    return out;
}

namespace {

// Adjugate of a 4x4 matrix given as 16 floats; det = a[0]*adj[0] + a[1]*adj[4] + ...
void Adjugate(const float* a, float* inv)
{
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] +
             a[9] * a[7] * a[14] + a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] -
             a[8] * a[7] * a[14] - a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] +
             a[8] * a[7] * a[13] + a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] -
              a[8] * a[6] * a[13] - a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] -
             a[9] * a[3] * a[14] - a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] +
             a[8] * a[3] * a[14] + a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] -
             a[8] * a[3] * a[13] - a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] +
              a[8] * a[2] * a[13] + a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] +
             a[5] * a[3] * a[14] + a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] -
             a[4] * a[3] * a[14] - a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] +
              a[4] * a[3] * a[13] + a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] -
              a[4] * a[2] * a[13] - a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] -
             a[5] * a[3] * a[10] - a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] +
             a[4] * a[3] * a[10] + a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] -
              a[4] * a[3] * a[9] - a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] +
              a[4] * a[2] * a[9] + a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
}

} // namespace

float MatrixDeterminant(const Matrix& m)
{
    float adj[16];
    const float* a = m.Data();
    Adjugate(a, adj);
    // Expansion along the first row: row 0 of a dotted with column 0 of the adjugate.
    return a[0] * adj[0] + a[1] * adj[4] + a[2] * adj[8] + a[3] * adj[12];
}

bool MatrixInverse(Matrix& out, const Matrix& m, float* determinant)
{
    float adj[16];
    const float* a = m.Data();
    Adjugate(a, adj);
    float det = a[0] * adj[0] + a[1] * adj[4] + a[2] * adj[8] + a[3] * adj[12];
    if (determinant) {
        *determinant = det;
    }
    // A singular or overflowing matrix leaves out unchanged, though the determinant is still
    // reported. For example, MatrixScaling(2, 2, 2) has determinant 8 and an inverse with 0.5 on
    // the diagonal.
    if (det == 0.0f || !std::isfinite(det)) {
        return false;
    }
    float inv = 1.0f / det;
    float* o = out.Data();
    for (int i = 0; i < 16; ++i) {
        o[i] = adj[i] * inv;
    }
    return true;
}

Matrix MatrixTranslation(float x, float y, float z)
{
    Matrix out;
    out._41 = x;
    out._42 = y;
    out._43 = z;
    return out;
}

Matrix MatrixScaling(float sx, float sy, float sz)
{
    Matrix out;
    out._11 = sx;
    out._22 = sy;
    out._33 = sz;
    return out;
}

Matrix MatrixRotationX(float angle)
{
    float s = std::sin(angle), c = std::cos(angle);
    Matrix out;
    out._22 = c;
    out._23 = s;
    out._32 = -s;
    out._33 = c;
    return out;
}

// A quarter turn sends the row vector (0,0,1) to (sin, 0, cos) = (1,0,0); the signs of _13 and _31
// are swapped relative to the X and Z forms.
Matrix MatrixRotationY(float angle)
{
    float s = std::sin(angle), c = std::cos(angle);
    Matrix out;
    out._11 = c;
    out._13 = -s;
    out._31 = s;
    out._33 = c;
    return out;
}

// A quarter turn sends the row vector (1,0,0) to (cos, sin, 0) = (0,1,0).
Matrix MatrixRotationZ(float angle)
{
    float s = std::sin(angle), c = std::cos(angle);
    Matrix out;
    out._11 = c;
    out._12 = s;
    out._21 = -s;
    out._22 = c;
    return out;
}

// The axis is normalized first; a zero axis normalizes to zero, leaving only cos(angle) on the
// diagonal.
Matrix MatrixRotationAxis(Vector3 axis, float angle)
{
    Vector3 v = Vec3Normalize(axis);
    float s = std::sin(angle), c = std::cos(angle), t = 1.0f - c;
    Matrix out;
    out._11 = t * v.x * v.x + c;
    out._12 = t * v.x * v.y + s * v.z;
    out._13 = t * v.x * v.z - s * v.y;
    out._21 = t * v.x * v.y - s * v.z;
    out._22 = t * v.y * v.y + c;
    out._23 = t * v.y * v.z + s * v.x;
    out._31 = t * v.x * v.z + s * v.y;
    out._32 = t * v.y * v.z - s * v.x;
    out._33 = t * v.z * v.z + c;
    return out;
}

Matrix MatrixRotationYawPitchRoll(float yaw, float pitch, float roll)
{
    // Row vectors apply left to right: roll about Z first, then pitch about X, then yaw about Y.
    return MatrixRotationZ(roll) * MatrixRotationX(pitch) * MatrixRotationY(yaw);
}

// Assumes a unit quaternion; a longer one does not give a pure rotation.
Matrix MatrixRotationQuaternion(const Quaternion& q)
{
    Matrix out;
    out._11 = 1.0f - 2.0f * (q.y * q.y + q.z * q.z);
    out._12 = 2.0f * (q.x * q.y + q.z * q.w);
    out._13 = 2.0f * (q.x * q.z - q.y * q.w);
    out._21 = 2.0f * (q.x * q.y - q.z * q.w);
    out._22 = 1.0f - 2.0f * (q.x * q.x + q.z * q.z);
    out._23 = 2.0f * (q.y * q.z + q.x * q.w);
    out._31 = 2.0f * (q.x * q.z + q.y * q.w);
    out._32 = 2.0f * (q.y * q.z - q.x * q.w);
    out._33 = 1.0f - 2.0f * (q.x * q.x + q.y * q.y);
    return out;
}

Matrix MatrixLookAtLH(Vector3 eye, Vector3 at, Vector3 up)
{
    // z points from eye to at, x = up × z and y = z × x; if up is parallel to the view direction,
    // x becomes zero and the matrix collapses.
    Vector3 zaxis = Vec3Normalize(at - eye);
    Vector3 xaxis = Vec3Normalize(Vec3Cross(up, zaxis));
    Vector3 yaxis = Vec3Cross(zaxis, xaxis);
    Matrix out;
    out._11 = xaxis.x;
    out._12 = yaxis.x;
    out._13 = zaxis.x;
    out._21 = xaxis.y;
    out._22 = yaxis.y;
    out._23 = zaxis.y;
    out._31 = xaxis.z;
    out._32 = yaxis.z;
    out._33 = zaxis.z;
    // The last row moves eye to the origin: the negated dot product of eye with each axis.
    out._41 = -Vec3Dot(xaxis, eye);
    out._42 = -Vec3Dot(yaxis, eye);
    out._43 = -Vec3Dot(zaxis, eye);
    return out;
}

Matrix MatrixReflect(const Plane& plane)
{
    // The plane is normalized first, so any scaling of (a,b,c,d) gives the same matrix. The 3x3
    // part is I − 2nnᵀ and the last row is −2dn; for the plane y = 0, _22 becomes −1 and y is
    // mirrored.
    Plane p = PlaneNormalize(plane);
    Matrix out;
    out._11 = 1.0f - 2.0f * p.a * p.a;
    out._12 = -2.0f * p.a * p.b;
    out._13 = -2.0f * p.a * p.c;
    out._21 = -2.0f * p.b * p.a;
    out._22 = 1.0f - 2.0f * p.b * p.b;
    out._23 = -2.0f * p.b * p.c;
    out._31 = -2.0f * p.c * p.a;
    out._32 = -2.0f * p.c * p.b;
    out._33 = 1.0f - 2.0f * p.c * p.c;
    out._41 = -2.0f * p.d * p.a;
    out._42 = -2.0f * p.d * p.b;
    out._43 = -2.0f * p.d * p.c;
    return out;
}

bool MatrixDecompose(Vector3& scale, Quaternion& rotation, Vector3& translation, const Matrix& m)
{
    // Expects no shear or projection: row 4 is the translation, and each of the first three rows
    // is one scaled axis.
    translation = {m._41, m._42, m._43};
    Vector3 rows[3] = {{m._11, m._12, m._13}, {m._21, m._22, m._23}, {m._31, m._32, m._33}};
    scale = {Vec3Length(rows[0]), Vec3Length(rows[1]), Vec3Length(rows[2])};
    // A zero scale cannot be divided out; false is returned with translation and scale already
    // written and rotation untouched.
    if (scale.x == 0.0f || scale.y == 0.0f || scale.z == 0.0f) {
        return false;
    }
    // A negative triple product means the basis is mirrored; the mirror goes into the x scale so
    // the rows left over form a proper rotation.
    if (Vec3Dot(Vec3Cross(rows[0], rows[1]), rows[2]) < 0.0f) {
        scale.x = -scale.x;
    }
    Matrix r;
    float inv[3] = {1.0f / scale.x, 1.0f / scale.y, 1.0f / scale.z};
    for (int i = 0; i < 3; ++i) {
        r.m[i][0] = rows[i].x * inv[i];
        r.m[i][1] = rows[i].y * inv[i];
        r.m[i][2] = rows[i].z * inv[i];
    }
    // QuaternionRotationMatrix reads only the upper 3x3 of r.
    rotation = QuaternionRotationMatrix(r);
    return true;
}

float QuaternionLength(const Quaternion& q) { return std::sqrt(QuaternionDot(q, q)); }

Quaternion QuaternionNormalize(const Quaternion& q)
{
    float len = QuaternionLength(q);
    // A zero quaternion gives all zeros, not the identity rotation.
    if (len == 0.0f) {
        return {0.0f, 0.0f, 0.0f, 0.0f};
    }
    float inv = 1.0f / len;
    return {q.x * inv, q.y * inv, q.z * inv, q.w * inv};
}

// This equals the inverse only for unit quaternions.
Quaternion QuaternionConjugate(const Quaternion& q) { return {-q.x, -q.y, -q.z, q.w}; }

Quaternion QuaternionMultiply(const Quaternion& a, const Quaternion& b)
{
    // Hamilton product b * a: rotating by a first and then by b.
    return {b.w * a.x + a.w * b.x + (b.y * a.z - b.z * a.y),
            b.w * a.y + a.w * b.y + (b.z * a.x - b.x * a.z),
            b.w * a.z + a.w * b.z + (b.x * a.y - b.y * a.x),
            b.w * a.w - (b.x * a.x + b.y * a.y + b.z * a.z)};
}

Quaternion QuaternionRotationAxis(Vector3 axis, float angle)
{
    // Uses half angles: a quarter turn about Z gives (0, 0, sin 45°, cos 45°) ≈ (0, 0, 0.7071,
    // 0.7071).
    Vector3 v = Vec3Normalize(axis);
    float s = std::sin(angle * 0.5f);
    return {v.x * s, v.y * s, v.z * s, std::cos(angle * 0.5f)};
}

Quaternion QuaternionRotationMatrix(const Matrix& m)
{
    Quaternion q;
    float trace = m._11 + m._22 + m._33;
    // Branches on the largest of the trace and the diagonal entries, so s stays well away from
    // zero. For the identity, trace 3 gives s = 4, w = 1 and x = y = z = 0.
    if (trace > 0.0f) {
        float s = std::sqrt(trace + 1.0f) * 2.0f;
        q.w = 0.25f * s;
        q.x = (m._23 - m._32) / s;
        q.y = (m._31 - m._13) / s;
        q.z = (m._12 - m._21) / s;
    } else if (m._11 >= m._22 && m._11 >= m._33) {
        float s = std::sqrt(1.0f + m._11 - m._22 - m._33) * 2.0f;
        q.x = 0.25f * s;
        q.w = (m._23 - m._32) / s;
        q.y = (m._12 + m._21) / s;
        q.z = (m._31 + m._13) / s;
    } else if (m._22 >= m._33) {
        float s = std::sqrt(1.0f + m._22 - m._11 - m._33) * 2.0f;
        q.y = 0.25f * s;
        q.w = (m._31 - m._13) / s;
        q.x = (m._12 + m._21) / s;
        q.z = (m._23 + m._32) / s;
    } else {
        float s = std::sqrt(1.0f + m._33 - m._11 - m._22) * 2.0f;
        q.z = 0.25f * s;
        q.w = (m._12 - m._21) / s;
        q.x = (m._31 + m._13) / s;
        q.y = (m._23 + m._32) / s;
    }
    return q;
}

Quaternion QuaternionRotationYawPitchRoll(float yaw, float pitch, float roll)
{
    Quaternion qz = QuaternionRotationAxis({0.0f, 0.0f, 1.0f}, roll);
    Quaternion qx = QuaternionRotationAxis({1.0f, 0.0f, 0.0f}, pitch);
    Quaternion qy = QuaternionRotationAxis({0.0f, 1.0f, 0.0f}, yaw);
    // Composes in the same order as MatrixRotationYawPitchRoll: roll, then pitch, then yaw.
    return QuaternionMultiply(QuaternionMultiply(qz, qx), qy);
}

Quaternion QuaternionSlerp(const Quaternion& a, const Quaternion& b, float t)
{
    float dot = QuaternionDot(a, b);
    float sign = 1.0f;
    // q and −q are the same rotation; flipping b's sign keeps the blend on the shorter arc.
    if (dot < 0.0f) {
        dot = -dot;
        sign = -1.0f;
    }
    float k0 = 1.0f - t;
    float k1 = t;
    // Nearly equal rotations: sin(theta) tends to 0, so blend linearly instead.
    if (dot < 0.9999f) {
        // For example, dot 0 (90° apart) at t = 0.5 gives k0 = k1 = sin 45° / sin 90° ≈ 0.7071.
        float theta = std::acos(dot);
        float s = std::sin(theta);
        k0 = std::sin((1.0f - t) * theta) / s;
        k1 = std::sin(t * theta) / s;
    }
    k1 *= sign;
    return {a.x * k0 + b.x * k1, a.y * k0 + b.y * k1, a.z * k0 + b.z * k1, a.w * k0 + b.w * k1};
}

Plane PlaneFromPointNormal(Vector3 point, Vector3 normal)
{
    // d is chosen so that n · point + d = 0; the normal is used as given and is not normalized.
    return {normal.x, normal.y, normal.z, -Vec3Dot(point, normal)};
}

Plane PlaneFromPoints(Vector3 p1, Vector3 p2, Vector3 p3)
{
    // The winding of the points sets the normal's side through (p2 − p1) × (p3 − p1); collinear
    // points give a zero normal and a plane of all zeros.
    Vector3 n = Vec3Normalize(Vec3Cross(p2 - p1, p3 - p1));
    return PlaneFromPointNormal(p1, n);
}

Plane PlaneNormalize(const Plane& p)
{
    // d is scaled along with the normal, so signed distances come out in world units; a zero
    // normal gives the zero plane.
    float len = std::sqrt(p.a * p.a + p.b * p.b + p.c * p.c);
    if (len == 0.0f) {
        return {};
    }
    float inv = 1.0f / len;
    return {p.a * inv, p.b * inv, p.c * inv, p.d * inv};
}

Plane PlaneTransform(const Plane& p, const Matrix& m)
{
    // The plane is multiplied as a row vector; to move a plane with a point transform M, pass the
    // inverse transpose of M.
    Vector4 v = Vec4Transform({p.a, p.b, p.c, p.d}, m);
    return {v.x, v.y, v.z, v.w};
}

bool PlaneIntersectLine(Vector3& out, const Plane& p, Vector3 p1, Vector3 p2)
{
    Vector3 dir = p2 - p1;
    float denom = PlaneDotNormal(p, dir);
    // A direction parallel to the plane has no single crossing; out is left unchanged.
    if (denom == 0.0f) {
        return false;
    }
    float t = PlaneDotCoord(p, p1) / denom;
    // The line through p1 and p2 is unbounded, so the point may lie outside the segment: with the
    // plane y = 0, p1 = (0,2,0) and p2 = (0,1,0), t is −2 and out is (0,0,0).
    out = p1 - dir * t;
    return true;
}

} // namespace voxra
