// Hand-worked values for the math helpers: rotation directions, product order, inverses,
// quaternion round trips and plane operations in the left-handed row-vector convention.
#include "core/Math.h"

#include <gtest/gtest.h>

#include <cmath>

namespace voxra {
namespace {

// Absolute tolerance for every float comparison in the helpers below unless one is passed in.
constexpr float kEps = 1e-5f;

void ExpectVecNear(Vector3 actual, Vector3 expected, float eps = kEps)
{
    EXPECT_NEAR(actual.x, expected.x, eps);
    EXPECT_NEAR(actual.y, expected.y, eps);
    EXPECT_NEAR(actual.z, expected.z, eps);
}

void ExpectMatrixNear(const Matrix& a, const Matrix& b, float eps = kEps)
{
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            // The element is named with 1-based row and column, like the Matrix fields _11 to _44.
            EXPECT_NEAR(a.m[r][c], b.m[r][c], eps) << "element _" << r + 1 << c + 1;
        }
    }
}

// q and -q are the same rotation.
void ExpectSameRotation(const Quaternion& a, const Quaternion& b)
{
    // Holds only for unit quaternions: |dot| equals 1 exactly when one is the other or its
    // negation.
    EXPECT_NEAR(std::fabs(QuaternionDot(a, b)), 1.0f, 1e-5f)
        << "(" << a.x << " " << a.y << " " << a.z << " " << a.w << ") vs (" << b.x << " " << b.y
        << " " << b.z << " " << b.w << ")";
}

// 90 degrees in radians, used by most cases below.
const float k90 = 90.0f * kDegToRad;

TEST(MathTest, RotationsTurnPointsTheLeftHandedWay)
{
    // Each case gives a matrix and a point that it must carry to the expected point.
    struct Case {
        const char* name;
        Matrix m;
        Vector3 in, out;
    } cases[] = {
        {"X 90: y to z", MatrixRotationX(k90), {0, 1, 0}, {0, 0, 1}},
        {"Y 90: x to -z", MatrixRotationY(k90), {1, 0, 0}, {0, 0, -1}},
        {"Z 90: x to y", MatrixRotationZ(k90), {1, 0, 0}, {0, 1, 0}},
        {"axis z (unnormalised) 90", MatrixRotationAxis({0, 0, 2}, k90), {1, 0, 0}, {0, 1, 0}},
        {"axis (1,1,0) 180 swaps x and y", MatrixRotationAxis({1, 1, 0}, 2 * k90), {1, 0, 0}, {0, 1, 0}},
        {"yaw 90 only", MatrixRotationYawPitchRoll(k90, 0, 0), {1, 0, 0}, {0, 0, -1}},
        {"roll then pitch", MatrixRotationYawPitchRoll(0, k90, k90), {1, 0, 0}, {0, 0, 1}},
        {"quaternion about y", MatrixRotationQuaternion({0, std::sqrt(0.5f), 0, std::sqrt(0.5f)}),
         {1, 0, 0}, {0, 0, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // These matrices have no translation, so transforming as a point gives the rotated vector
        // unchanged.
        ExpectVecNear(Vec3TransformCoord(c.in, c.m), c.out);
    }
    // A unit z axis at any angle must give exactly the Z rotation, not only at 90 degrees.
    ExpectMatrixNear(MatrixRotationAxis({0, 0, 1}, 0.3f), MatrixRotationZ(0.3f));
}

TEST(MathTest, ProductAppliesLeftMatrixFirst)
{
    Matrix t = MatrixTranslation(1, 2, 3);
    Matrix s = MatrixScaling(2, 2, 2);
    // Row vectors apply t first: the origin moves to (1,2,3), then doubles to (2,4,6); s*t scales
    // the origin first, which leaves (0,0,0), and then moves it to (1,2,3).
    ExpectVecNear(Vec3TransformCoord({0, 0, 0}, t * s), {2, 4, 6});
    ExpectVecNear(Vec3TransformCoord({0, 0, 0}, s * t), {1, 2, 3});
    // (1,1,1) doubled is (2,2,2), and adding (1,2,3) gives (3,4,5).
    ExpectVecNear(Vec3TransformCoord({1, 1, 1}, MatrixMultiply(s, t)), {3, 4, 5});
    EXPECT_TRUE(MatrixIsIdentity(MatrixIdentity()));
    EXPECT_FALSE(MatrixIsIdentity(t));
}

TEST(MathTest, TransformCoordDividesByWAndNormalIgnoresTranslation)
{
    Matrix p;
    // With _34 = 1 and _44 = 0, the output w becomes the input z, as in a perspective projection.
    p._34 = 1.0f;
    p._44 = 0.0f;
    // x, y and z pass through unchanged and w = 8, so (2,4,8) / 8 = (0.25,0.5,1).
    ExpectVecNear(Vec3TransformCoord({2, 4, 8}, p), {0.25f, 0.5f, 1.0f});
    Vector4 h = Vec3Transform({2, 4, 8}, p);
    EXPECT_FLOAT_EQ(h.w, 8.0f);
    // w exactly 0 leaves the point undivided instead of producing infinities.
    ExpectVecNear(Vec3TransformCoord({2, 4, 0}, p), {2, 4, 0});

    Matrix m = MatrixScaling(2, 3, 4) * MatrixTranslation(10, 20, 30);
    // Only the upper 3x3 applies, so (1,1,1) becomes (2,3,4) and the translation (10,20,30) is
    // dropped.
    ExpectVecNear(Vec3TransformNormal({1, 1, 1}, m), {2, 3, 4});
    // A 4D vector with w = 0 is not translated, and its w stays 0.
    Vector4 v = Vec4Transform({1, 1, 1, 0}, m);
    EXPECT_FLOAT_EQ(v.x, 2.0f);
    EXPECT_FLOAT_EQ(v.w, 0.0f);
}

TEST(MathTest, InverseDeterminantAndTranspose)
{
    Matrix a = MatrixScaling(2, 4, 8) * MatrixTranslation(1, 2, 3);
    Matrix inv;
    float det = 0.0f;
    ASSERT_TRUE(MatrixInverse(inv, a, &det));
    // Translation does not change the determinant, so it is 2*4*8 = 64.
    EXPECT_FLOAT_EQ(det, 64.0f);
    // The inverse of S*T is T^-1 * S^-1: first move back, then scale by the reciprocals.
    ExpectMatrixNear(inv, MatrixTranslation(-1, -2, -3) * MatrixScaling(0.5f, 0.25f, 0.125f));
    ExpectMatrixNear(a * inv, Matrix());

    // A general rotation with a translation checks the full cofactor path, not only diagonal
    // cases.
    Matrix r = MatrixRotationYawPitchRoll(0.4f, -1.1f, 2.0f) * MatrixTranslation(3, -7, 5);
    ASSERT_TRUE(MatrixInverse(inv, r));
    ExpectMatrixNear(inv * r, Matrix());

    Matrix singular = MatrixScaling(1, 0, 1);
    Matrix untouched = MatrixTranslation(9, 9, 9);
    // With scale 0 on y the matrix is singular; the call fails and must leave its output as it
    // was.
    EXPECT_FALSE(MatrixInverse(untouched, singular));
    EXPECT_FLOAT_EQ(untouched._41, 9.0f);
    EXPECT_FLOAT_EQ(MatrixDeterminant(MatrixScaling(2, 3, 4)), 24.0f);

    // Transposing moves the translation row _41.._43 into the column _14.._34.
    Matrix t = MatrixTranspose(MatrixTranslation(1, 2, 3));
    EXPECT_FLOAT_EQ(t._14, 1.0f);
    EXPECT_FLOAT_EQ(t._24, 2.0f);
    EXPECT_FLOAT_EQ(t._34, 3.0f);
    EXPECT_FLOAT_EQ(t._41, 0.0f);
}

TEST(MathTest, LookAtMovesEyeToOriginFacingPlusZ)
{
    Matrix v = MatrixLookAtLH({0, 0, -5}, {0, 0, 0}, {0, 1, 0});
    // The eye sits 5 units behind the origin along +z, so in view space the origin lies 5 ahead on
    // +z.
    ExpectVecNear(Vec3TransformCoord({0, 0, 0}, v), {0, 0, 5});
    // Eye on +x looking at the origin: world +z is to the camera's right.
    Matrix side = MatrixLookAtLH({1, 0, 0}, {0, 0, 0}, {0, 1, 0});
    // Seen from the eye, (0,0,1) lies 1 to the right (+z is right, since forward is -x) and 1
    // ahead, giving (1,0,1).
    ExpectVecNear(Vec3TransformCoord({0, 0, 1}, side), {1, 0, 1});
    // (1,1,0) is 1 above the eye with no forward distance, giving (0,1,0).
    ExpectVecNear(Vec3TransformCoord({1, 1, 0}, side), {0, 1, 0});
}

TEST(MathTest, QuaternionsMatchMatrices)
{
    Quaternion qy = QuaternionRotationAxis({0, 1, 0}, k90);
    // A 90 degree turn has half angle 45 degrees, so the y component (sin) and w (cos) are both
    // about 0.7071.
    EXPECT_NEAR(qy.y, 0.70710678f, kEps);
    EXPECT_NEAR(qy.w, 0.70710678f, kEps);
    ExpectMatrixNear(MatrixRotationQuaternion(qy), MatrixRotationY(k90));

    // Each branch of the matrix-to-quaternion conversion: positive trace, then x, y, z largest.
    ExpectSameRotation(QuaternionRotationMatrix(MatrixRotationX(120.0f * kDegToRad)),
                       {0.8660254f, 0, 0, 0.5f});
    // A 180 degree turn has w = 0, so the largest diagonal term picks the branch: x here, then y
    // and z below.
    ExpectSameRotation(QuaternionRotationMatrix(MatrixRotationX(2 * k90)), {1, 0, 0, 0});
    ExpectSameRotation(QuaternionRotationMatrix(MatrixRotationY(2 * k90)), {0, 1, 0, 0});
    ExpectSameRotation(QuaternionRotationMatrix(MatrixRotationZ(2 * k90)), {0, 0, 1, 0});

    Quaternion qx = QuaternionRotationAxis({1, 0, 0}, k90);
    // Multiplying qx by qy matches X then Y in row-vector order, so QuaternionMultiply(a, b)
    // applies a first.
    ExpectMatrixNear(MatrixRotationQuaternion(QuaternionMultiply(qx, qy)),
                     MatrixRotationX(k90) * MatrixRotationY(k90));
    ExpectMatrixNear(MatrixRotationQuaternion(QuaternionRotationYawPitchRoll(0.3f, -0.7f, 1.9f)),
                     MatrixRotationYawPitchRoll(0.3f, -0.7f, 1.9f));

    // (0,0,3,4) has length 5, so it normalises to (0,0,0.6,0.8).
    Quaternion n = QuaternionNormalize({0, 0, 3, 4});
    EXPECT_FLOAT_EQ(n.z, 0.6f);
    EXPECT_FLOAT_EQ(n.w, 0.8f);
    Quaternion c = QuaternionConjugate(qy);
    EXPECT_FLOAT_EQ(c.y, -qy.y);
    EXPECT_FLOAT_EQ(c.w, qy.w);
}

TEST(MathTest, SlerpTakesTheShortArc)
{
    Quaternion id;
    Quaternion qz = QuaternionRotationAxis({0, 0, 1}, k90);
    Quaternion half = QuaternionSlerp(id, qz, 0.5f);
    // Half of the 90 degree turn is 45 degrees, so z = sin 22.5 = 0.38268 and w = cos 22.5 =
    // 0.92388.
    EXPECT_NEAR(half.z, 0.38268343f, kEps);
    EXPECT_NEAR(half.w, 0.92387953f, kEps);
    // The same rotation written as -q still interpolates through 45 degrees, not 225.
    Quaternion negated{-qz.x, -qz.y, -qz.z, -qz.w};
    Quaternion viaNegated = QuaternionSlerp(id, negated, 0.5f);
    EXPECT_NEAR(viaNegated.z, 0.38268343f, kEps);
    EXPECT_NEAR(viaNegated.w, 0.92387953f, kEps);
    // The end points t = 0 and t = 1 return the inputs, up to sign.
    ExpectSameRotation(QuaternionSlerp(id, qz, 0.0f), id);
    ExpectSameRotation(QuaternionSlerp(id, qz, 1.0f), qz);
    // Nearly identical inputs blend linearly without dividing by sin(0).
    Quaternion tiny = QuaternionRotationAxis({0, 0, 1}, 1e-6f);
    Quaternion mid = QuaternionSlerp(id, tiny, 0.5f);
    EXPECT_TRUE(std::isfinite(mid.w));
    EXPECT_NEAR(mid.w, 1.0f, kEps);
}

TEST(MathTest, DecomposeRecoversScaleRotationTranslation)
{
    Quaternion rot = QuaternionRotationAxis({0, 1, 0}, 30.0f * kDegToRad);
    // Built in scale, rotate, translate order, which is the order that decomposition must undo.
    Matrix m = MatrixScaling(2, 3, 4) * MatrixRotationQuaternion(rot) * MatrixTranslation(5, 6, 7);
    Vector3 s, t;
    Quaternion q;
    ASSERT_TRUE(MatrixDecompose(s, q, t, m));
    ExpectVecNear(s, {2, 3, 4});
    ExpectVecNear(t, {5, 6, 7});
    ExpectSameRotation(q, rot);

    // A negative determinant is given to x as scale -1, and the rotation stays the identity.
    ASSERT_TRUE(MatrixDecompose(s, q, t, MatrixScaling(-1, 1, 1)));
    ExpectVecNear(s, {-1, 1, 1});
    ExpectSameRotation(q, Quaternion());

    // A zero scale leaves no rotation to extract, so decomposition fails.
    EXPECT_FALSE(MatrixDecompose(s, q, t, MatrixScaling(1, 0, 1)));
}

TEST(MathTest, PlaneOperations)
{
    Plane p = PlaneFromPointNormal({0, 2, 0}, {0, 1, 0});
    // d = -dot(normal, point) = -(1*2) = -2, which is the plane y = 2.
    EXPECT_FLOAT_EQ(p.d, -2.0f);
    // 0*5 + 1*3 + 0*1 - 2 = 1: the point is 1 above the plane.
    EXPECT_FLOAT_EQ(PlaneDotCoord(p, {5, 3, 1}), 1.0f);
    // The normal dot product ignores d: 1*3 = 3.
    EXPECT_FLOAT_EQ(PlaneDotNormal(p, {5, 3, 1}), 3.0f);

    // The normal is (0,0,1) x (1,0,0) = (0,1,0), so b = 1, and the plane passes through the
    // origin, so d = 0.
    Plane ground = PlaneFromPoints({0, 0, 0}, {0, 0, 1}, {1, 0, 0});
    EXPECT_NEAR(ground.b, 1.0f, kEps);
    EXPECT_NEAR(ground.d, 0.0f, kEps);

    // All four terms are divided by the normal's length 2, so d = 4 becomes 2.
    Plane n = PlaneNormalize({0, 2, 0, 4});
    EXPECT_FLOAT_EQ(n.b, 1.0f);
    EXPECT_FLOAT_EQ(n.d, 2.0f);

    // Moving the plane y = 0 up by 5 takes the inverse transpose of the translation.
    Matrix inv;
    ASSERT_TRUE(MatrixInverse(inv, MatrixTranslation(0, 5, 0)));
    // Planes transform by the inverse transpose; y = 0 moved up 5 becomes y - 5 = 0, so d = -5.
    Plane moved = PlaneTransform({0, 1, 0, 0}, MatrixTranspose(inv));
    EXPECT_FLOAT_EQ(moved.b, 1.0f);
    EXPECT_FLOAT_EQ(moved.d, -5.0f);

    Vector3 hit;
    // The segment runs along y from 0 to 4 at x = z = 1 and crosses y = 2 at (1,2,1).
    ASSERT_TRUE(PlaneIntersectLine(hit, p, {1, 0, 1}, {1, 4, 1}));
    ExpectVecNear(hit, {1, 2, 1});
    // A line along x stays at y = 0, parallel to y = 2, so there is no hit.
    EXPECT_FALSE(PlaneIntersectLine(hit, p, {0, 0, 0}, {1, 0, 0}));

    // (0,2,0,-2) is the plane y = 1; reflecting (3,0,2) across it gives y = 2.
    ExpectVecNear(Vec3TransformCoord({3, 0, 2}, MatrixReflect({0, 2, 0, -2})), {3, 2, 2});
}

TEST(MathTest, VectorHelpers)
{
    ExpectVecNear(Vec3Cross({1, 0, 0}, {0, 1, 0}), {0, 0, 1});
    // 4 - 10 + 18 = 12.
    EXPECT_FLOAT_EQ(Vec3Dot({1, 2, 3}, {4, -5, 6}), 12.0f);
    // sqrt(4 + 9 + 36) = 7.
    EXPECT_FLOAT_EQ(Vec3Length({2, 3, 6}), 7.0f);
    ExpectVecNear(Vec3Normalize({3, 0, 4}), {0.6f, 0, 0.8f});
    // The zero vector has no direction and is returned as zero, not as NaN.
    ExpectVecNear(Vec3Normalize({0, 0, 0}), {0, 0, 0});
    // A quarter of the way from each start: 0+1, 10+2.5, -2+1.
    ExpectVecNear(Vec3Lerp({0, 10, -2}, {4, 20, 2}, 0.25f), {1, 12.5f, -1});
    ExpectVecNear(Vec3Minimize({1, 5, -3}, {2, -1, 0}), {1, -1, -3});
    ExpectVecNear(Vec3Maximize({1, 5, -3}, {2, -1, 0}), {2, 5, 0});
    // (5,5,5) - (2,3,4) = (3,2,1), doubled gives (6,4,2).
    ExpectVecNear(Vec3Scale(Vec3Subtract({5, 5, 5}, Vec3Add({1, 1, 1}, {1, 2, 3})), 2), {6, 4, 2});
    EXPECT_FLOAT_EQ(Vec2Length({3, 4}), 5.0f);
    // 2 + 0.75 * (6 - 2) = 5.
    EXPECT_FLOAT_EQ(Lerp(2, 6, 0.75f), 5.0f);
}

} // namespace
} // namespace voxra
