// Vectors, matrices, quaternions and planes in the row-vector convention the whole engine uses:
// a point is a row vector multiplied on the left (v' = v * M), so M = A * B applies A first.
// Matrices are stored row-major with named elements _11.._44, as scene files and shaders expect.
#pragma once
#include <cstdint>

namespace voxra {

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

} // namespace voxra
