// Vectors, matrices, quaternions and planes in the row-vector convention the whole engine uses:
// a point is a row vector multiplied on the left (v' = v * M), so M = A * B applies A first.
// Matrices are stored row-major with named elements _11.._44, as scene files and shaders expect.
#pragma once
#include <cstdint>

namespace voxra {

// Degrees to radians with the exact factor the scene files and node types were tuned with.
constexpr float kDegToRad = 0.017453292f;

struct Vector2 {
    float x = 0.0f, y = 0.0f;
};

struct Vector3 {
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

struct Vector4 {
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;
};

struct Quaternion {
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;
};

// Plane a*x + b*y + c*z + d = 0.
struct Plane {
    float a = 0.0f, b = 0.0f, c = 0.0f, d = 0.0f;
};

struct Matrix {
    union {
        struct {
            float _11, _12, _13, _14;
            float _21, _22, _23, _24;
            float _31, _32, _33, _34;
            float _41, _42, _43, _44;
        };
        float m[4][4];
    };
    Matrix() : _11(1), _12(0), _13(0), _14(0), _21(0), _22(1), _23(0), _24(0),
               _31(0), _32(0), _33(1), _34(0), _41(0), _42(0), _43(0), _44(1) {}
    const float* Data() const { return &_11; }
    float* Data() { return &_11; }
};

static_assert(sizeof(Matrix) == 64, "Matrix must stay 16 packed floats");

inline float Lerp(float a, float b, float t) { return a + (b - a) * t; }

// ---- Vector2 ----------------------------------------------------------------------------------

inline Vector2 operator+(Vector2 a, Vector2 b) { return {a.x + b.x, a.y + b.y}; }
inline Vector2 operator-(Vector2 a, Vector2 b) { return {a.x - b.x, a.y - b.y}; }
inline Vector2 operator*(Vector2 a, float s) { return {a.x * s, a.y * s}; }
float Vec2Length(Vector2 v);

// ---- Vector3 ----------------------------------------------------------------------------------

inline Vector3 operator+(Vector3 a, Vector3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vector3 operator-(Vector3 a, Vector3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vector3 operator-(Vector3 a) { return {-a.x, -a.y, -a.z}; }
inline Vector3 operator*(Vector3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline Vector3 operator*(float s, Vector3 a) { return a * s; }

inline Vector3 Vec3Add(Vector3 a, Vector3 b) { return a + b; }
inline Vector3 Vec3Subtract(Vector3 a, Vector3 b) { return a - b; }
inline Vector3 Vec3Scale(Vector3 v, float s) { return v * s; }
inline float Vec3Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vector3 Vec3Cross(Vector3 a, Vector3 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float Vec3LengthSq(Vector3 v) { return Vec3Dot(v, v); }
float Vec3Length(Vector3 v);
// A zero vector stays zero rather than turning into NaNs.
Vector3 Vec3Normalize(Vector3 v);
inline Vector3 Vec3Lerp(Vector3 a, Vector3 b, float t)
{
    return {Lerp(a.x, b.x, t), Lerp(a.y, b.y, t), Lerp(a.z, b.z, t)};
}
inline Vector3 Vec3Minimize(Vector3 a, Vector3 b)
{
    return {a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z};
}
inline Vector3 Vec3Maximize(Vector3 a, Vector3 b)
{
    return {a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z};
}

// (x, y, z, 1) * m, divided by the resulting w (left undivided when w is exactly 0).
Vector3 Vec3TransformCoord(Vector3 v, const Matrix& m);
// (x, y, z, 0) * m: directions and normals, no translation.
Vector3 Vec3TransformNormal(Vector3 v, const Matrix& m);
// (x, y, z, 1) * m with w kept.
Vector4 Vec3Transform(Vector3 v, const Matrix& m);

// ---- Vector4 ----------------------------------------------------------------------------------

Vector4 Vec4Transform(Vector4 v, const Matrix& m);

// ---- Matrix -----------------------------------------------------------------------------------

inline Matrix MatrixIdentity() { return Matrix(); }
bool MatrixIsIdentity(const Matrix& m);
// a * b: the transform a followed by b.
Matrix MatrixMultiply(const Matrix& a, const Matrix& b);
inline Matrix operator*(const Matrix& a, const Matrix& b) { return MatrixMultiply(a, b); }
Matrix MatrixTranspose(const Matrix& m);
float MatrixDeterminant(const Matrix& m);
// False (and out untouched) when m is singular.
bool MatrixInverse(Matrix& out, const Matrix& m, float* determinant = nullptr);

Matrix MatrixTranslation(float x, float y, float z);
Matrix MatrixScaling(float sx, float sy, float sz);
// Left-handed rotations in radians, positive angles clockwise when looking down the axis
// towards the origin.
Matrix MatrixRotationX(float angle);
Matrix MatrixRotationY(float angle);
Matrix MatrixRotationZ(float angle);
Matrix MatrixRotationAxis(Vector3 axis, float angle);
// Roll about z first, then pitch about x, then yaw about y.
Matrix MatrixRotationYawPitchRoll(float yaw, float pitch, float roll);
Matrix MatrixRotationQuaternion(const Quaternion& q);
// Left-handed view matrix looking from eye towards at.
Matrix MatrixLookAtLH(Vector3 eye, Vector3 at, Vector3 up);
// Mirror through a plane (normalised first).
Matrix MatrixReflect(const Plane& plane);
// Splits an affine matrix into scale, rotation and translation (m = S * R * T). A mirroring
// matrix comes back with a negative x scale so that the rotation stays proper. False when a
// scale is zero.
bool MatrixDecompose(Vector3& scale, Quaternion& rotation, Vector3& translation, const Matrix& m);

// ---- Quaternion -------------------------------------------------------------------------------

inline Quaternion QuaternionIdentity() { return Quaternion(); }
inline float QuaternionDot(const Quaternion& a, const Quaternion& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}
float QuaternionLength(const Quaternion& q);
Quaternion QuaternionNormalize(const Quaternion& q);
Quaternion QuaternionConjugate(const Quaternion& q);
// The rotation a followed by b, so that
// MatrixRotationQuaternion(QuaternionMultiply(a, b)) == MatrixRotationQuaternion(a) * ...(b).
Quaternion QuaternionMultiply(const Quaternion& a, const Quaternion& b);
Quaternion QuaternionRotationAxis(Vector3 axis, float angle);
// The rotation part of m (rows assumed orthonormal).
Quaternion QuaternionRotationMatrix(const Matrix& m);
Quaternion QuaternionRotationYawPitchRoll(float yaw, float pitch, float roll);
// Spherical interpolation along the shorter arc; t = 0 gives a, t = 1 gives b (or -b).
Quaternion QuaternionSlerp(const Quaternion& a, const Quaternion& b, float t);

// ---- Plane ------------------------------------------------------------------------------------

Plane PlaneFromPointNormal(Vector3 point, Vector3 normal);
Plane PlaneFromPoints(Vector3 p1, Vector3 p2, Vector3 p3);
Plane PlaneNormalize(const Plane& p);
// Transforms the plane as a row vector by m; pass the inverse transpose of the matrix that
// moves the points.
Plane PlaneTransform(const Plane& p, const Matrix& m);
inline float PlaneDotCoord(const Plane& p, Vector3 v) { return p.a * v.x + p.b * v.y + p.c * v.z + p.d; }
inline float PlaneDotNormal(const Plane& p, Vector3 v) { return p.a * v.x + p.b * v.y + p.c * v.z; }
// Intersection of the infinite line through p1 and p2 with the plane; false when parallel.
bool PlaneIntersectLine(Vector3& out, const Plane& p, Vector3 p1, Vector3 p2);

} // namespace voxra
