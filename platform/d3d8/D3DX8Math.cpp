/*
 * Implements a D3DX8-style math library in single precision, covering 2D, 3D and 4D vectors, 4x4
 * matrices, quaternions, planes, colours and a COM-style matrix stack object. Matrices follow the
 * row-vector convention: a point is multiplied on the left (v * M), translation sits in the fourth
 * row, and the product m1 * m2 applies m1 first. The free functions write their result through an
 * out pointer and return it. Most build the result in a temporary or copy their inputs first, so
 * out may be the same object as an input. The matrix operators forward to D3DXMatrixMultiply, and
 * D3DXQUATERNION's multiply operators forward to D3DXQuaternionMultiply.
 */
#include "platform/d3d8/D3DX8Math.h"

#include <cmath>
#include <new>
#include <vector>

// Every formula is written in single precision in the plain order of terms; the build never
// uses fast-math, so results round the same way on every machine.

// ---------------------------------------------------------------------------------------------
// Matrix and quaternion members

D3DXMATRIX::D3DXMATRIX(const float* f) {
    // Treats the sixteen named fields as one contiguous row-major array, so index i is 4 * row +
    // column (_11 is 0, _14 is 3, _21 is 4).
    for (int i = 0; i < 16; ++i) (&_11)[i] = f[i];
}

D3DXMATRIX::D3DXMATRIX(float f11, float f12, float f13, float f14, float f21, float f22, float f23, float f24,
                       float f31, float f32, float f33, float f34, float f41, float f42, float f43, float f44) {
    _11 = f11;
    _12 = f12;
    _13 = f13;
    _14 = f14;
    _21 = f21;
    _22 = f22;
    _23 = f23;
    _24 = f24;
    _31 = f31;
    _32 = f32;
    _33 = f33;
    _34 = f34;
    _41 = f41;
    _42 = f42;
    _43 = f43;
    _44 = f44;
}

// Replaces this with this * other, so under row vectors the old matrix applies first and other
// second; Multiply computes into a temporary, so passing this as both out and input works.
D3DXMATRIX& D3DXMATRIX::operator*=(const D3DXMATRIX& other) {
    D3DXMatrixMultiply(this, this, &other);
    return *this;
}

D3DXMATRIX& D3DXMATRIX::operator+=(const D3DXMATRIX& other) {
    // Element-wise sum over the same row-major index used by the array constructor.
    for (int i = 0; i < 16; ++i) (&_11)[i] += (&other._11)[i];
    return *this;
}

D3DXMATRIX& D3DXMATRIX::operator-=(const D3DXMATRIX& other) {
    for (int i = 0; i < 16; ++i) (&_11)[i] -= (&other._11)[i];
    return *this;
}

D3DXMATRIX& D3DXMATRIX::operator*=(float f) {
    for (int i = 0; i < 16; ++i) (&_11)[i] *= f;
    return *this;
}

D3DXMATRIX& D3DXMATRIX::operator/=(float f) {
    // One reciprocal is computed and multiplied in, so each entry is rounded twice and can differ
    // in the last bit from a true division; f of zero makes every entry infinite or NaN.
    const float inv = 1.0f / f;
    for (int i = 0; i < 16; ++i) (&_11)[i] *= inv;
    return *this;
}

// Negates each element into a fresh matrix and leaves this unchanged.
D3DXMATRIX D3DXMATRIX::operator-() const {
    D3DXMATRIX result;
    for (int i = 0; i < 16; ++i) (&result._11)[i] = -(&_11)[i];
    return result;
}

// The binary product keeps this as the left factor, matching operator*= and D3DXMatrixMultiply.
D3DXMATRIX D3DXMATRIX::operator*(const D3DXMATRIX& other) const {
    D3DXMATRIX result;
    D3DXMatrixMultiply(&result, this, &other);
    return result;
}

D3DXMATRIX D3DXMATRIX::operator+(const D3DXMATRIX& other) const {
    D3DXMATRIX result = *this;
    return result += other;
}

D3DXMATRIX D3DXMATRIX::operator-(const D3DXMATRIX& other) const {
    D3DXMATRIX result = *this;
    return result -= other;
}

D3DXMATRIX D3DXMATRIX::operator*(float f) const {
    D3DXMATRIX result = *this;
    return result *= f;
}

D3DXMATRIX D3DXMATRIX::operator/(float f) const {
    D3DXMATRIX result = *this;
    return result /= f;
}

// Exact element comparison with no tolerance: +0 and -0 compare equal, and a NaN entry makes the
// matrices unequal even to themselves.
bool D3DXMATRIX::operator==(const D3DXMATRIX& other) const {
    for (int i = 0; i < 16; ++i)
        if ((&_11)[i] != (&other._11)[i]) return false;
    return true;
}

// Quaternion products keep the same left-first order as the matrix operators; see
// D3DXQuaternionMultiply for the component formula.
D3DXQUATERNION& D3DXQUATERNION::operator*=(const D3DXQUATERNION& q) {
    D3DXQuaternionMultiply(this, this, &q);
    return *this;
}

D3DXQUATERNION D3DXQUATERNION::operator*(const D3DXQUATERNION& q) const {
    D3DXQUATERNION result;
    D3DXQuaternionMultiply(&result, this, &q);
    return result;
}

namespace {

// Clamps a float channel to [0, 1] and rounds to the nearest byte, e.g. 0.5 gives 127.5 + 0.5 =
// 128 and anything at or above 1 gives 0xFF.
DWORD PackChannel(float value) {
    if (value >= 1.0f) return 0xFF;
    if (value <= 0.0f) return 0x00;
    return static_cast<DWORD>(value * 255.0f + 0.5f);
}

}  // namespace

// Unpacks an ARGB word with alpha in the top byte, e.g. 0x80FF0000 gives a = 128/255, r = 1, g =
// 0, b = 0.
D3DXCOLOR::D3DXCOLOR(DWORD argb) {
    constexpr float scale = 1.0f / 255.0f;
    r = scale * static_cast<float>((argb >> 16) & 0xFF);
    g = scale * static_cast<float>((argb >> 8) & 0xFF);
    b = scale * static_cast<float>(argb & 0xFF);
    a = scale * static_cast<float>((argb >> 24) & 0xFF);
}

// Repacks in the same ARGB byte order; a byte read by the DWORD constructor comes back as the same
// byte because the half-step rounding absorbs float error.
D3DXCOLOR::operator DWORD() const {
    return (PackChannel(a) << 24) | (PackChannel(r) << 16) | (PackChannel(g) << 8) | PackChannel(b);
}

// ---------------------------------------------------------------------------------------------
// 2D vectors

float D3DXVec2Length(const D3DXVECTOR2* v) { return std::sqrt(v->x * v->x + v->y * v->y); }
float D3DXVec2LengthSq(const D3DXVECTOR2* v) { return v->x * v->x + v->y * v->y; }
float D3DXVec2Dot(const D3DXVECTOR2* v1, const D3DXVECTOR2* v2) { return v1->x * v2->x + v1->y * v2->y; }
// The z component of the 3D cross product: (1,0) and (0,1) give 1, reversing them gives -1, and
// parallel vectors give 0.
float D3DXVec2CCW(const D3DXVECTOR2* v1, const D3DXVECTOR2* v2) { return v1->x * v2->y - v1->y * v2->x; }

D3DXVECTOR2* D3DXVec2Add(D3DXVECTOR2* out, const D3DXVECTOR2* v1, const D3DXVECTOR2* v2) {
    *out = D3DXVECTOR2(v1->x + v2->x, v1->y + v2->y);
    return out;
}

D3DXVECTOR2* D3DXVec2Subtract(D3DXVECTOR2* out, const D3DXVECTOR2* v1, const D3DXVECTOR2* v2) {
    *out = D3DXVECTOR2(v1->x - v2->x, v1->y - v2->y);
    return out;
}

D3DXVECTOR2* D3DXVec2Scale(D3DXVECTOR2* out, const D3DXVECTOR2* v, float s) {
    *out = D3DXVECTOR2(v->x * s, v->y * s);
    return out;
}

// s of 0 gives v1 and s of 1 gives v2 up to rounding; values outside [0, 1] extrapolate along the
// line.
D3DXVECTOR2* D3DXVec2Lerp(D3DXVECTOR2* out, const D3DXVECTOR2* v1, const D3DXVECTOR2* v2, float s) {
    *out = D3DXVECTOR2(v1->x + s * (v2->x - v1->x), v1->y + s * (v2->y - v1->y));
    return out;
}

// A zero-length input yields the zero vector instead of dividing by zero.
D3DXVECTOR2* D3DXVec2Normalize(D3DXVECTOR2* out, const D3DXVECTOR2* v) {
    const float length = D3DXVec2Length(v);
    if (length == 0.0f) {
        *out = D3DXVECTOR2(0.0f, 0.0f);
    } else {
        *out = D3DXVECTOR2(v->x / length, v->y / length);
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// 3D vectors

float D3DXVec3Length(const D3DXVECTOR3* v) { return std::sqrt(v->x * v->x + v->y * v->y + v->z * v->z); }
float D3DXVec3LengthSq(const D3DXVECTOR3* v) { return v->x * v->x + v->y * v->y + v->z * v->z; }
float D3DXVec3Dot(const D3DXVECTOR3* v1, const D3DXVECTOR3* v2) {
    return v1->x * v2->x + v1->y * v2->y + v1->z * v2->z;
}

// All three components are computed from the inputs before the assignment, so out may alias v1 or
// v2.
D3DXVECTOR3* D3DXVec3Cross(D3DXVECTOR3* out, const D3DXVECTOR3* v1, const D3DXVECTOR3* v2) {
    *out = D3DXVECTOR3(v1->y * v2->z - v1->z * v2->y, v1->z * v2->x - v1->x * v2->z, v1->x * v2->y - v1->y * v2->x);
    return out;
}

D3DXVECTOR3* D3DXVec3Add(D3DXVECTOR3* out, const D3DXVECTOR3* v1, const D3DXVECTOR3* v2) {
    *out = D3DXVECTOR3(v1->x + v2->x, v1->y + v2->y, v1->z + v2->z);
    return out;
}

D3DXVECTOR3* D3DXVec3Subtract(D3DXVECTOR3* out, const D3DXVECTOR3* v1, const D3DXVECTOR3* v2) {
    *out = D3DXVECTOR3(v1->x - v2->x, v1->y - v2->y, v1->z - v2->z);
    return out;
}

// Component-wise minimum; on a tie or a NaN comparison the component from v2 is taken.
D3DXVECTOR3* D3DXVec3Minimize(D3DXVECTOR3* out, const D3DXVECTOR3* v1, const D3DXVECTOR3* v2) {
    *out = D3DXVECTOR3(v1->x < v2->x ? v1->x : v2->x, v1->y < v2->y ? v1->y : v2->y, v1->z < v2->z ? v1->z : v2->z);
    return out;
}

// Component-wise maximum with the same tie rule as Minimize: the v2 component wins whenever the
// comparison is false.
D3DXVECTOR3* D3DXVec3Maximize(D3DXVECTOR3* out, const D3DXVECTOR3* v1, const D3DXVECTOR3* v2) {
    *out = D3DXVECTOR3(v1->x > v2->x ? v1->x : v2->x, v1->y > v2->y ? v1->y : v2->y, v1->z > v2->z ? v1->z : v2->z);
    return out;
}

D3DXVECTOR3* D3DXVec3Scale(D3DXVECTOR3* out, const D3DXVECTOR3* v, float s) {
    *out = D3DXVECTOR3(v->x * s, v->y * s, v->z * s);
    return out;
}

D3DXVECTOR3* D3DXVec3Lerp(D3DXVECTOR3* out, const D3DXVECTOR3* v1, const D3DXVECTOR3* v2, float s) {
    *out = D3DXVECTOR3(v1->x + s * (v2->x - v1->x), v1->y + s * (v2->y - v1->y), v1->z + s * (v2->z - v1->z));
    return out;
}

D3DXVECTOR3* D3DXVec3Normalize(D3DXVECTOR3* out, const D3DXVECTOR3* v) {
    const float length = D3DXVec3Length(v);
    if (length == 0.0f) {
        *out = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    } else {
        *out = D3DXVECTOR3(v->x / length, v->y / length, v->z / length);
    }
    return out;
}

// Treats v as the row vector (x, y, z, 1), so the fourth matrix row adds translation and the full
// homogeneous w is kept.
D3DXVECTOR4* D3DXVec3Transform(D3DXVECTOR4* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
    *out = D3DXVECTOR4(
        m->_11 * v->x + m->_21 * v->y + m->_31 * v->z + m->_41, m->_12 * v->x + m->_22 * v->y + m->_32 * v->z + m->_42,
        m->_13 * v->x + m->_23 * v->y + m->_33 * v->z + m->_43, m->_14 * v->x + m->_24 * v->y + m->_34 * v->z + m->_44);
    return out;
}

// Perspective divide after the homogeneous transform; for affine matrices w is 1 and the result
// equals Transform's xyz.
D3DXVECTOR3* D3DXVec3TransformCoord(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
    D3DXVECTOR4 h;
    D3DXVec3Transform(&h, v, m);
    *out = D3DXVECTOR3(h.x / h.w, h.y / h.w, h.z / h.w);
    return out;
}

// Treats v as (x, y, z, 0), so the fourth row, and with it translation, has no effect.
D3DXVECTOR3* D3DXVec3TransformNormal(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
    *out = D3DXVECTOR3(m->_11 * v->x + m->_21 * v->y + m->_31 * v->z, m->_12 * v->x + m->_22 * v->y + m->_32 * v->z,
                       m->_13 * v->x + m->_23 * v->y + m->_33 * v->z);
    return out;
}

namespace {

// world * view * projection, a missing matrix counting as identity.
D3DXMATRIX CombinedTransform(const D3DXMATRIX* projection, const D3DXMATRIX* view, const D3DXMATRIX* world) {
    D3DXMATRIX combined;
    D3DXMatrixIdentity(&combined);
    // A world matrix replaces the identity outright; view and projection are then appended so row
    // vectors pass world, then view, then projection.
    if (world) combined = *world;
    if (view) D3DXMatrixMultiply(&combined, &combined, view);
    if (projection) D3DXMatrixMultiply(&combined, &combined, projection);
    return combined;
}

}  // namespace

// Maps clip x and y from [-1, 1] to pixels with y flipped, and clip z from [0, 1] to MinZ..MaxZ,
// e.g. Width 640, X 0 and clip.x 0 give 320, while clip.y 1 gives the top edge Y.
D3DXVECTOR3* D3DXVec3Project(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DVIEWPORT8* viewport,
                             const D3DXMATRIX* projection, const D3DXMATRIX* view, const D3DXMATRIX* world) {
    const D3DXMATRIX combined = CombinedTransform(projection, view, world);
    D3DXVECTOR3 clip;
    D3DXVec3TransformCoord(&clip, v, &combined);
    const float width = static_cast<float>(viewport->Width);
    const float height = static_cast<float>(viewport->Height);
    *out = D3DXVECTOR3(static_cast<float>(viewport->X) + (1.0f + clip.x) * width / 2.0f,
                       static_cast<float>(viewport->Y) + (1.0f - clip.y) * height / 2.0f,
                       viewport->MinZ + clip.z * (viewport->MaxZ - viewport->MinZ));
    return out;
}

// Reverses Project: pixel coordinates go back to clip space and then through the inverse of the
// combined transform, e.g. v.x 320 with X 0 and Width 640 gives clip.x 0.
D3DXVECTOR3* D3DXVec3Unproject(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DVIEWPORT8* viewport,
                               const D3DXMATRIX* projection, const D3DXMATRIX* view, const D3DXMATRIX* world) {
    D3DXMATRIX inverse = CombinedTransform(projection, view, world);
    // Inverse copies its source before writing, so inverting in place works; a singular combined
    // matrix returns nullptr and leaves out unwritten.
    if (!D3DXMatrixInverse(&inverse, nullptr, &inverse)) return nullptr;
    const float width = static_cast<float>(viewport->Width);
    const float height = static_cast<float>(viewport->Height);
    // Exact inverse of the viewport mapping in Project, including the flipped y and the MinZ..MaxZ
    // depth range.
    const D3DXVECTOR3 clip(2.0f * (v->x - static_cast<float>(viewport->X)) / width - 1.0f,
                           1.0f - 2.0f * (v->y - static_cast<float>(viewport->Y)) / height,
                           (v->z - viewport->MinZ) / (viewport->MaxZ - viewport->MinZ));
    D3DXVec3TransformCoord(out, &clip, &inverse);
    return out;
}

// ---------------------------------------------------------------------------------------------
// 4D vectors

float D3DXVec4Length(const D3DXVECTOR4* v) { return std::sqrt(D3DXVec4LengthSq(v)); }
float D3DXVec4LengthSq(const D3DXVECTOR4* v) { return v->x * v->x + v->y * v->y + v->z * v->z + v->w * v->w; }
float D3DXVec4Dot(const D3DXVECTOR4* v1, const D3DXVECTOR4* v2) {
    return v1->x * v2->x + v1->y * v2->y + v1->z * v2->z + v1->w * v2->w;
}

D3DXVECTOR4* D3DXVec4Add(D3DXVECTOR4* out, const D3DXVECTOR4* v1, const D3DXVECTOR4* v2) {
    *out = *v1 + *v2;
    return out;
}

D3DXVECTOR4* D3DXVec4Subtract(D3DXVECTOR4* out, const D3DXVECTOR4* v1, const D3DXVECTOR4* v2) {
    *out = *v1 - *v2;
    return out;
}

D3DXVECTOR4* D3DXVec4Scale(D3DXVECTOR4* out, const D3DXVECTOR4* v, float s) {
    *out = *v * s;
    return out;
}

D3DXVECTOR4* D3DXVec4Lerp(D3DXVECTOR4* out, const D3DXVECTOR4* v1, const D3DXVECTOR4* v2, float s) {
    *out = D3DXVECTOR4(v1->x + s * (v2->x - v1->x), v1->y + s * (v2->y - v1->y), v1->z + s * (v2->z - v1->z),
                       v1->w + s * (v2->w - v1->w));
    return out;
}

D3DXVECTOR4* D3DXVec4Normalize(D3DXVECTOR4* out, const D3DXVECTOR4* v) {
    const float length = D3DXVec4Length(v);
    if (length == 0.0f) {
        *out = D3DXVECTOR4(0.0f, 0.0f, 0.0f, 0.0f);
    } else {
        *out = D3DXVECTOR4(v->x / length, v->y / length, v->z / length, v->w / length);
    }
    return out;
}

// Full 4x4 row-vector product using the vector's own w, unlike the Vec3 forms that fix w at 1 or
// 0.
D3DXVECTOR4* D3DXVec4Transform(D3DXVECTOR4* out, const D3DXVECTOR4* v, const D3DXMATRIX* m) {
    *out = D3DXVECTOR4(m->_11 * v->x + m->_21 * v->y + m->_31 * v->z + m->_41 * v->w,
                       m->_12 * v->x + m->_22 * v->y + m->_32 * v->z + m->_42 * v->w,
                       m->_13 * v->x + m->_23 * v->y + m->_33 * v->z + m->_43 * v->w,
                       m->_14 * v->x + m->_24 * v->y + m->_34 * v->z + m->_44 * v->w);
    return out;
}

// ---------------------------------------------------------------------------------------------
// Matrices

D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* out) {
    *out = D3DXMATRIX(1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    return out;
}

// Exact comparison through operator==, so a matrix off by one rounding step is not identity.
bool D3DXMatrixIsIdentity(const D3DXMATRIX* m) {
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    return *m == identity;
}

namespace {

// The cofactor expansion shared by the determinant and the inverse: the 2x2 minors of the
// top and bottom row pairs.
struct Minors {
    float s0, s1, s2, s3, s4, s5;
    float c0, c1, c2, c3, c4, c5;

    explicit Minors(const D3DXMATRIX& m) {
        s0 = m._11 * m._22 - m._21 * m._12;
        s1 = m._11 * m._23 - m._21 * m._13;
        s2 = m._11 * m._24 - m._21 * m._14;
        s3 = m._12 * m._23 - m._22 * m._13;
        s4 = m._12 * m._24 - m._22 * m._14;
        s5 = m._13 * m._24 - m._23 * m._14;
        c5 = m._33 * m._44 - m._43 * m._34;
        c4 = m._32 * m._44 - m._42 * m._34;
        c3 = m._32 * m._43 - m._42 * m._33;
        c2 = m._31 * m._44 - m._41 * m._34;
        c1 = m._31 * m._43 - m._41 * m._33;
        c0 = m._31 * m._42 - m._41 * m._32;
    }

    // Laplace expansion along the top two rows with signs + - + + - +, e.g. for identity only s0
    // and c5 are 1, giving 1.
    float Determinant() const { return s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0; }
};

}  // namespace

float D3DXMatrixDeterminant(const D3DXMATRIX* m) { return Minors(*m).Determinant(); }

D3DXMATRIX* D3DXMatrixTranspose(D3DXMATRIX* out, const D3DXMATRIX* m) {
    // The copy lets out be the same matrix as m; transposing in place without it would overwrite
    // entries before they are read.
    const D3DXMATRIX source = *m;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column) out->m[row][column] = source.m[column][row];
    return out;
}

D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* m1, const D3DXMATRIX* m2) {
    D3DXMATRIX result;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            // Standard row-by-column product; the result goes to a temporary so out may alias m1
            // or m2, which operator*= and the matrix stack rely on.
            result.m[row][column] = m1->m[row][0] * m2->m[0][column] + m1->m[row][1] * m2->m[1][column] +
                                    m1->m[row][2] * m2->m[2][column] + m1->m[row][3] * m2->m[3][column];
        }
    }
    *out = result;
    return out;
}

D3DXMATRIX* D3DXMatrixMultiplyTranspose(D3DXMATRIX* out, const D3DXMATRIX* m1, const D3DXMATRIX* m2) {
    // Forms m1 * m2 and then transposes it in place, which works because Transpose copies its
    // source first.
    D3DXMatrixMultiply(out, m1, m2);
    return D3DXMatrixTranspose(out, out);
}

D3DXMATRIX* D3DXMatrixInverse(D3DXMATRIX* out, float* determinant, const D3DXMATRIX* m) {
    // Copying the source lets out alias m, as Unproject does.
    const D3DXMATRIX a = *m;
    const Minors n(a);
    const float det = n.Determinant();
    // The determinant is reported before the singular test, so a caller receives 0 even when the
    // inverse fails.
    if (determinant) *determinant = det;
    // Only an exact zero determinant is rejected, leaving out unwritten; nearly singular matrices
    // still produce very large entries.
    if (det == 0.0f) return nullptr;
    const float inv = 1.0f / det;

    D3DXMATRIX r;
    // Each entry is a cofactor built from the shared minors, transposed into place and scaled by
    // 1/det, e.g. for diag(2,2,2,1) det is 8 and r._11 = 2 * c5 / 8 = 2 * 2 / 8 = 0.5.
    r._11 = (a._22 * n.c5 - a._23 * n.c4 + a._24 * n.c3) * inv;
    r._12 = (-a._12 * n.c5 + a._13 * n.c4 - a._14 * n.c3) * inv;
    r._13 = (a._42 * n.s5 - a._43 * n.s4 + a._44 * n.s3) * inv;
    r._14 = (-a._32 * n.s5 + a._33 * n.s4 - a._34 * n.s3) * inv;

    r._21 = (-a._21 * n.c5 + a._23 * n.c2 - a._24 * n.c1) * inv;
    r._22 = (a._11 * n.c5 - a._13 * n.c2 + a._14 * n.c1) * inv;
    r._23 = (-a._41 * n.s5 + a._43 * n.s2 - a._44 * n.s1) * inv;
    r._24 = (a._31 * n.s5 - a._33 * n.s2 + a._34 * n.s1) * inv;

    r._31 = (a._21 * n.c4 - a._22 * n.c2 + a._24 * n.c0) * inv;
    r._32 = (-a._11 * n.c4 + a._12 * n.c2 - a._14 * n.c0) * inv;
    r._33 = (a._41 * n.s4 - a._42 * n.s2 + a._44 * n.s0) * inv;
    r._34 = (-a._31 * n.s4 + a._32 * n.s2 - a._34 * n.s0) * inv;

    r._41 = (-a._21 * n.c3 + a._22 * n.c1 - a._23 * n.c0) * inv;
    r._42 = (a._11 * n.c3 - a._12 * n.c1 + a._13 * n.c0) * inv;
    r._43 = (-a._41 * n.s3 + a._42 * n.s1 - a._43 * n.s0) * inv;
    r._44 = (a._31 * n.s3 - a._32 * n.s1 + a._33 * n.s0) * inv;
    *out = r;
    return out;
}

D3DXMATRIX* D3DXMatrixScaling(D3DXMATRIX* out, float sx, float sy, float sz) {
    D3DXMatrixIdentity(out);
    out->_11 = sx;
    out->_22 = sy;
    out->_33 = sz;
    return out;
}

D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* out, float x, float y, float z) {
    D3DXMatrixIdentity(out);
    // Translation lives in the fourth row because points are row vectors with w of 1.
    out->_41 = x;
    out->_42 = y;
    out->_43 = z;
    return out;
}

D3DXMATRIX* D3DXMatrixRotationX(D3DXMATRIX* out, float angle) {
    const float s = std::sin(angle);
    const float c = std::cos(angle);
    D3DXMatrixIdentity(out);
    // Row 2 becomes (0, c, s), so under row vectors the y axis turns toward z: an angle of pi/2
    // sends (0,1,0) to (0,0,1).
    out->_22 = c;
    out->_23 = s;
    out->_32 = -s;
    out->_33 = c;
    return out;
}

D3DXMATRIX* D3DXMatrixRotationY(D3DXMATRIX* out, float angle) {
    const float s = std::sin(angle);
    const float c = std::cos(angle);
    D3DXMatrixIdentity(out);
    // Row 1 becomes (c, 0, -s) and row 3 (s, 0, c): at pi/2 the x axis goes to (0,0,-1) and z to
    // (1,0,0).
    out->_11 = c;
    out->_13 = -s;
    out->_31 = s;
    out->_33 = c;
    return out;
}

D3DXMATRIX* D3DXMatrixRotationZ(D3DXMATRIX* out, float angle) {
    const float s = std::sin(angle);
    const float c = std::cos(angle);
    D3DXMatrixIdentity(out);
    // Row 1 becomes (c, s, 0): at pi/2 the x axis goes to (0,1,0).
    out->_11 = c;
    out->_12 = s;
    out->_21 = -s;
    out->_22 = c;
    return out;
}

D3DXMATRIX* D3DXMatrixRotationAxis(D3DXMATRIX* out, const D3DXVECTOR3* axis, float angle) {
    D3DXVECTOR3 v;
    // The axis is normalized first, and a zero axis becomes the zero vector, so the upper 3x3
    // reduces to c times identity, e.g. angle 0 still gives identity.
    D3DXVec3Normalize(&v, axis);
    const float s = std::sin(angle);
    const float c = std::cos(angle);
    const float t = 1.0f - c;
    D3DXMatrixIdentity(out);
    out->_11 = t * v.x * v.x + c;
    out->_12 = t * v.x * v.y + s * v.z;
    out->_13 = t * v.x * v.z - s * v.y;
    out->_21 = t * v.x * v.y - s * v.z;
    out->_22 = t * v.y * v.y + c;
    out->_23 = t * v.y * v.z + s * v.x;
    out->_31 = t * v.x * v.z + s * v.y;
    out->_32 = t * v.y * v.z - s * v.x;
    out->_33 = t * v.z * v.z + c;
    return out;
}

D3DXMATRIX* D3DXMatrixRotationQuaternion(D3DXMATRIX* out, const D3DXQUATERNION* q) {
    const float x = q->x, y = q->y, z = q->z, w = q->w;
    D3DXMatrixIdentity(out);
    // q is used as given; only a unit quaternion yields a pure rotation, e.g. (0,0,0,1) gives
    // identity, while a longer quaternion also distorts.
    out->_11 = 1.0f - 2.0f * (y * y + z * z);
    out->_12 = 2.0f * (x * y + z * w);
    out->_13 = 2.0f * (x * z - y * w);
    out->_21 = 2.0f * (x * y - z * w);
    out->_22 = 1.0f - 2.0f * (x * x + z * z);
    out->_23 = 2.0f * (y * z + x * w);
    out->_31 = 2.0f * (x * z + y * w);
    out->_32 = 2.0f * (y * z - x * w);
    out->_33 = 1.0f - 2.0f * (x * x + y * y);
    return out;
}

D3DXMATRIX* D3DXMatrixRotationYawPitchRoll(D3DXMATRIX* out, float yaw, float pitch, float roll) {
    D3DXMATRIX rollMatrix, pitchMatrix, yawMatrix;
    D3DXMatrixRotationZ(&rollMatrix, roll);
    D3DXMatrixRotationX(&pitchMatrix, pitch);
    D3DXMatrixRotationY(&yawMatrix, yaw);
    // Row vectors apply the left factor first, so roll about Z happens first, then pitch about X,
    // then yaw about Y; the second multiply may reuse out because Multiply works through a
    // temporary.
    D3DXMatrixMultiply(out, &rollMatrix, &pitchMatrix);
    return D3DXMatrixMultiply(out, out, &yawMatrix);
}

namespace {

// The view matrix from its three axes: the rows of the rotation are transposed into columns.
D3DXMATRIX* ViewFromAxes(D3DXMATRIX* out, const D3DXVECTOR3& xAxis, const D3DXVECTOR3& yAxis, const D3DXVECTOR3& zAxis,
                         const D3DXVECTOR3& eye) {
    *out = D3DXMATRIX(xAxis.x, yAxis.x, zAxis.x, 0.0f, xAxis.y, yAxis.y, zAxis.y, 0.0f, xAxis.z, yAxis.z, zAxis.z, 0.0f,
                      -D3DXVec3Dot(&xAxis, &eye), -D3DXVec3Dot(&yAxis, &eye), -D3DXVec3Dot(&zAxis, &eye), 1.0f);
    return out;
}

}  // namespace

// The z axis points from at back toward eye, so the camera looks down -z; e.g. eye (0,0,5), at the
// origin and up (0,1,0) give axes x (1,0,0), y (0,1,0), z (0,0,1) and translation (0,0,-5).
D3DXMATRIX* D3DXMatrixLookAtRH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at, const D3DXVECTOR3* up) {
    D3DXVECTOR3 xAxis, yAxis, zAxis;
    D3DXVec3Subtract(&zAxis, eye, at);
    D3DXVec3Normalize(&zAxis, &zAxis);
    D3DXVec3Cross(&xAxis, up, &zAxis);
    D3DXVec3Normalize(&xAxis, &xAxis);
    // z and x are already unit and orthogonal, so their cross product needs no normalizing; an up
    // parallel to the view direction makes x zero and the whole basis degenerate.
    D3DXVec3Cross(&yAxis, &zAxis, &xAxis);
    return ViewFromAxes(out, xAxis, yAxis, zAxis, *eye);
}

// Same construction with z pointing from eye toward at, e.g. eye (0,0,-5), at the origin and up
// (0,1,0) give translation (0,0,5).
D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at, const D3DXVECTOR3* up) {
    D3DXVECTOR3 xAxis, yAxis, zAxis;
    D3DXVec3Subtract(&zAxis, at, eye);
    D3DXVec3Normalize(&zAxis, &zAxis);
    D3DXVec3Cross(&xAxis, up, &zAxis);
    D3DXVec3Normalize(&xAxis, &xAxis);
    D3DXVec3Cross(&yAxis, &zAxis, &xAxis);
    return ViewFromAxes(out, xAxis, yAxis, zAxis, *eye);
}

// width and height size the view volume at the near plane; depth maps view z of -zNear to 0 and
// -zFar to 1 after the divide, because _34 of -1 puts -z into w.
D3DXMATRIX* D3DXMatrixPerspectiveRH(D3DXMATRIX* out, float width, float height, float zNear, float zFar) {
    *out = D3DXMATRIX(2.0f * zNear / width, 0.0f, 0.0f, 0.0f, 0.0f, 2.0f * zNear / height, 0.0f, 0.0f, 0.0f, 0.0f,
                      zFar / (zNear - zFar), -1.0f, 0.0f, 0.0f, zNear * zFar / (zNear - zFar), 0.0f);
    return out;
}

// Left-handed form: _34 of 1 puts +z into w, and view z of zNear maps to 0 while zFar maps to 1.
D3DXMATRIX* D3DXMatrixPerspectiveLH(D3DXMATRIX* out, float width, float height, float zNear, float zFar) {
    *out = D3DXMATRIX(2.0f * zNear / width, 0.0f, 0.0f, 0.0f, 0.0f, 2.0f * zNear / height, 0.0f, 0.0f, 0.0f, 0.0f,
                      zFar / (zFar - zNear), 1.0f, 0.0f, 0.0f, zNear * zFar / (zNear - zFar), 0.0f);
    return out;
}

D3DXMATRIX* D3DXMatrixPerspectiveFovRH(D3DXMATRIX* out, float fovY, float aspect, float zNear, float zFar) {
    // yScale is the cotangent of half the vertical field of view, e.g. fovY pi/2 gives 1, and
    // aspect 2 then halves xScale to 0.5.
    const float yScale = 1.0f / std::tan(fovY / 2.0f);
    const float xScale = yScale / aspect;
    *out = D3DXMATRIX(xScale, 0.0f, 0.0f, 0.0f, 0.0f, yScale, 0.0f, 0.0f, 0.0f, 0.0f, zFar / (zNear - zFar), -1.0f,
                      0.0f, 0.0f, zNear * zFar / (zNear - zFar), 0.0f);
    return out;
}

D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* out, float fovY, float aspect, float zNear, float zFar) {
    const float yScale = 1.0f / std::tan(fovY / 2.0f);
    const float xScale = yScale / aspect;
    *out = D3DXMATRIX(xScale, 0.0f, 0.0f, 0.0f, 0.0f, yScale, 0.0f, 0.0f, 0.0f, 0.0f, zFar / (zFar - zNear), 1.0f, 0.0f,
                      0.0f, -zNear * zFar / (zFar - zNear), 0.0f);
    return out;
}

// No perspective term: w stays 1, and view z from -zNear to -zFar maps linearly onto 0..1.
D3DXMATRIX* D3DXMatrixOrthoRH(D3DXMATRIX* out, float width, float height, float zNear, float zFar) {
    *out = D3DXMATRIX(2.0f / width, 0.0f, 0.0f, 0.0f, 0.0f, 2.0f / height, 0.0f, 0.0f, 0.0f, 0.0f,
                      1.0f / (zNear - zFar), 0.0f, 0.0f, 0.0f, zNear / (zNear - zFar), 1.0f);
    return out;
}

// Same as OrthoRH but view z from +zNear to +zFar maps onto 0..1.
D3DXMATRIX* D3DXMatrixOrthoLH(D3DXMATRIX* out, float width, float height, float zNear, float zFar) {
    *out = D3DXMATRIX(2.0f / width, 0.0f, 0.0f, 0.0f, 0.0f, 2.0f / height, 0.0f, 0.0f, 0.0f, 0.0f,
                      1.0f / (zFar - zNear), 0.0f, 0.0f, 0.0f, zNear / (zNear - zFar), 1.0f);
    return out;
}

// x maps left..right onto -1..1 and y maps bottom..top onto -1..1, e.g. left 0 and right 640 send
// x 0 to -1; passing bottom 480 and top 0 makes screen-style y with 0 at the top.
D3DXMATRIX* D3DXMatrixOrthoOffCenterRH(D3DXMATRIX* out, float left, float right, float bottom, float top, float zNear,
                                       float zFar) {
    *out = D3DXMATRIX(2.0f / (right - left), 0.0f, 0.0f, 0.0f, 0.0f, 2.0f / (top - bottom), 0.0f, 0.0f, 0.0f, 0.0f,
                      1.0f / (zNear - zFar), 0.0f, (left + right) / (left - right), (top + bottom) / (bottom - top),
                      zNear / (zNear - zFar), 1.0f);
    return out;
}

D3DXMATRIX* D3DXMatrixOrthoOffCenterLH(D3DXMATRIX* out, float left, float right, float bottom, float top, float zNear,
                                       float zFar) {
    *out = D3DXMATRIX(2.0f / (right - left), 0.0f, 0.0f, 0.0f, 0.0f, 2.0f / (top - bottom), 0.0f, 0.0f, 0.0f, 0.0f,
                      1.0f / (zFar - zNear), 0.0f, (left + right) / (left - right), (top + bottom) / (bottom - top),
                      zNear / (zNear - zFar), 1.0f);
    return out;
}

// ---------------------------------------------------------------------------------------------
// Quaternions

D3DXQUATERNION* D3DXQuaternionIdentity(D3DXQUATERNION* out) {
    *out = D3DXQUATERNION(0.0f, 0.0f, 0.0f, 1.0f);
    return out;
}

bool D3DXQuaternionIsIdentity(const D3DXQUATERNION* q) {
    // Exact test for (0,0,0,1); the negated form (0,0,0,-1) is the same rotation but does not
    // count.
    return q->x == 0.0f && q->y == 0.0f && q->z == 0.0f && q->w == 1.0f;
}

float D3DXQuaternionLength(const D3DXQUATERNION* q) { return std::sqrt(D3DXQuaternionLengthSq(q)); }
float D3DXQuaternionLengthSq(const D3DXQUATERNION* q) { return q->x * q->x + q->y * q->y + q->z * q->z + q->w * q->w; }
float D3DXQuaternionDot(const D3DXQUATERNION* q1, const D3DXQUATERNION* q2) {
    return q1->x * q2->x + q1->y * q2->y + q1->z * q2->z + q1->w * q2->w;
}

D3DXQUATERNION* D3DXQuaternionConjugate(D3DXQUATERNION* out, const D3DXQUATERNION* q) {
    *out = D3DXQUATERNION(-q->x, -q->y, -q->z, q->w);
    return out;
}

D3DXQUATERNION* D3DXQuaternionMultiply(D3DXQUATERNION* out, const D3DXQUATERNION* q1, const D3DXQUATERNION* q2) {
    // The operands are swapped and copied, so out may alias either input and the Hamilton product
    // q2 * q1 results, which applies q1's rotation first just as matrix m1 * m2 does.
    const D3DXQUATERNION a = *q2;
    const D3DXQUATERNION b = *q1;
    *out = D3DXQUATERNION(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                          a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
    return out;
}

D3DXQUATERNION* D3DXQuaternionNormalize(D3DXQUATERNION* out, const D3DXQUATERNION* q) {
    const float length = D3DXQuaternionLength(q);
    // A zero quaternion normalizes to all zeros, not to the identity rotation.
    if (length == 0.0f) {
        *out = D3DXQUATERNION(0.0f, 0.0f, 0.0f, 0.0f);
    } else {
        *out = D3DXQUATERNION(q->x / length, q->y / length, q->z / length, q->w / length);
    }
    return out;
}

// Conjugate divided by the squared length, which for a unit quaternion is just the conjugate; a
// zero input yields all zeros.
D3DXQUATERNION* D3DXQuaternionInverse(D3DXQUATERNION* out, const D3DXQUATERNION* q) {
    const float lengthSq = D3DXQuaternionLengthSq(q);
    if (lengthSq == 0.0f) {
        *out = D3DXQUATERNION(0.0f, 0.0f, 0.0f, 0.0f);
    } else {
        *out = D3DXQUATERNION(-q->x / lengthSq, -q->y / lengthSq, -q->z / lengthSq, q->w / lengthSq);
    }
    return out;
}

D3DXQUATERNION* D3DXQuaternionRotationAxis(D3DXQUATERNION* out, const D3DXVECTOR3* axis, float angle) {
    D3DXVECTOR3 v;
    D3DXVec3Normalize(&v, axis);
    // Half-angle form; a zero axis normalizes to zero and leaves (0, 0, 0, cos(angle/2)).
    const float s = std::sin(angle / 2.0f);
    *out = D3DXQUATERNION(s * v.x, s * v.y, s * v.z, std::cos(angle / 2.0f));
    return out;
}

D3DXQUATERNION* D3DXQuaternionRotationMatrix(D3DXQUATERNION* out, const D3DXMATRIX* m) {
    // Only the upper 3x3 is read and is taken as a pure rotation; the branch picks the largest of
    // w, x, y or z so s stays far from zero.
    const float trace = m->_11 + m->_22 + m->_33;
    if (trace > 0.0f) {
        // Here s equals 4w, e.g. identity has trace 3, giving s 4 and w 1 with x, y, z all 0.
        const float s = std::sqrt(trace + 1.0f) * 2.0f;
        *out = D3DXQUATERNION((m->_23 - m->_32) / s, (m->_31 - m->_13) / s, (m->_12 - m->_21) / s, 0.25f * s);
    } else if (m->_11 > m->_22 && m->_11 > m->_33) {
        const float s = std::sqrt(1.0f + m->_11 - m->_22 - m->_33) * 2.0f;
        *out = D3DXQUATERNION(0.25f * s, (m->_12 + m->_21) / s, (m->_13 + m->_31) / s, (m->_23 - m->_32) / s);
    } else if (m->_22 > m->_33) {
        const float s = std::sqrt(1.0f + m->_22 - m->_11 - m->_33) * 2.0f;
        *out = D3DXQUATERNION((m->_12 + m->_21) / s, 0.25f * s, (m->_23 + m->_32) / s, (m->_31 - m->_13) / s);
    } else {
        // Reached when _33 dominates, e.g. a half turn about z (diagonal -1, -1, 1) gives s =
        // sqrt(4) * 2 = 4 and the result (0, 0, 1, 0).
        const float s = std::sqrt(1.0f + m->_33 - m->_11 - m->_22) * 2.0f;
        *out = D3DXQUATERNION((m->_13 + m->_31) / s, (m->_23 + m->_32) / s, 0.25f * s, (m->_12 - m->_21) / s);
    }
    return out;
}

D3DXQUATERNION* D3DXQuaternionRotationYawPitchRoll(D3DXQUATERNION* out, float yaw, float pitch, float roll) {
    const float sy = std::sin(yaw / 2.0f), cy = std::cos(yaw / 2.0f);
    const float sp = std::sin(pitch / 2.0f), cp = std::cos(pitch / 2.0f);
    const float sr = std::sin(roll / 2.0f), cr = std::cos(roll / 2.0f);
    *out = D3DXQUATERNION(cy * sp * cr + sy * cp * sr, sy * cp * cr - cy * sp * sr, cy * cp * sr - sy * sp * cr,
                          cy * cp * cr + sy * sp * sr);
    return out;
}

void D3DXQuaternionToAxisAngle(const D3DXQUATERNION* q, D3DXVECTOR3* axis, float* angle) {
    // The axis is the raw xyz part, of length sin(angle/2) for a unit quaternion, and is zero for
    // identity.
    if (axis) *axis = D3DXVECTOR3(q->x, q->y, q->z);
    // std::acos needs w in [-1, 1]; any other w, such as from a quaternion longer than 1, gives
    // NaN.
    if (angle) *angle = 2.0f * std::acos(q->w);
}

D3DXQUATERNION* D3DXQuaternionSlerp(D3DXQUATERNION* out, const D3DXQUATERNION* q1, const D3DXQUATERNION* q2, float t) {
    float cosine = D3DXQuaternionDot(q1, q2);
    float sign = 1.0f;
    // A negative dot means q2 lies on the far hemisphere; flipping its weight keeps the blend on
    // the shorter arc, since q and -q are the same rotation.
    if (cosine < 0.0f) {
        cosine = -cosine;
        sign = -1.0f;
    }
    float from = 1.0f - t;
    float to = t;
    // Nearly equal rotations: the linear blend avoids dividing by a vanishing sine.
    if (cosine < 1.0f - 1e-6f) {
        // Spherical weights, e.g. identity toward a quarter turn about z at t 0.5 gives cosine
        // 0.7071, theta pi/4 and both weights 0.5412, which yields (0, 0, 0.3827, 0.9239), an
        // eighth turn.
        const float theta = std::acos(cosine);
        const float sine = std::sin(theta);
        from = std::sin((1.0f - t) * theta) / sine;
        to = std::sin(t * theta) / sine;
    }
    // The linear fallback weights 1 - t and t are not renormalized, so in that branch the result
    // can be slightly shorter than unit length.
    to *= sign;
    *out = D3DXQUATERNION(from * q1->x + to * q2->x, from * q1->y + to * q2->y, from * q1->z + to * q2->z,
                          from * q1->w + to * q2->w);
    return out;
}

// ---------------------------------------------------------------------------------------------
// Planes

float D3DXPlaneDot(const D3DXPLANE* p, const D3DXVECTOR4* v) {
    // Uses the vector's own w, so a w of 1 measures a point and a w of 0 a direction.
    return p->a * v->x + p->b * v->y + p->c * v->z + p->d * v->w;
}

float D3DXPlaneDotCoord(const D3DXPLANE* p, const D3DXVECTOR3* v) {
    // Same as PlaneDot with w fixed at 1; for a normalized plane this is the signed distance of
    // the point.
    return p->a * v->x + p->b * v->y + p->c * v->z + p->d;
}

// Same with w fixed at 0, so only the normal is involved.
float D3DXPlaneDotNormal(const D3DXPLANE* p, const D3DXVECTOR3* v) { return p->a * v->x + p->b * v->y + p->c * v->z; }

D3DXPLANE* D3DXPlaneNormalize(D3DXPLANE* out, const D3DXPLANE* p) {
    // Only the normal (a, b, c) sets the length, and d is scaled with it, so distances become
    // true: (0, 0, 2, 4) gives (0, 0, 1, 2).
    const float length = std::sqrt(p->a * p->a + p->b * p->b + p->c * p->c);
    // A zero normal yields the all-zero plane instead of dividing by zero.
    if (length == 0.0f) {
        *out = D3DXPLANE(0.0f, 0.0f, 0.0f, 0.0f);
    } else {
        const float inv = 1.0f / length;
        *out = D3DXPLANE(p->a * inv, p->b * inv, p->c * inv, p->d * inv);
    }
    return out;
}

D3DXPLANE* D3DXPlaneFromPointNormal(D3DXPLANE* out, const D3DXVECTOR3* point, const D3DXVECTOR3* normal) {
    *out = D3DXPLANE(normal->x, normal->y, normal->z, -D3DXVec3Dot(point, normal));
    return out;
}

D3DXPLANE* D3DXPlaneFromPoints(D3DXPLANE* out, const D3DXVECTOR3* v1, const D3DXVECTOR3* v2, const D3DXVECTOR3* v3) {
    D3DXVECTOR3 edge1, edge2, normal;
    D3DXVec3Subtract(&edge1, v2, v1);
    D3DXVec3Subtract(&edge2, v3, v1);
    // The winding order v1, v2, v3 decides which side the normal faces; collinear or repeated
    // points give a zero normal and so d of zero.
    D3DXVec3Cross(&normal, &edge1, &edge2);
    D3DXVec3Normalize(&normal, &normal);
    return D3DXPlaneFromPointNormal(out, v1, &normal);
}

D3DXVECTOR3* D3DXPlaneIntersectLine(D3DXVECTOR3* out, const D3DXPLANE* p, const D3DXVECTOR3* v1,
                                    const D3DXVECTOR3* v2) {
    D3DXVECTOR3 direction;
    D3DXVec3Subtract(&direction, v2, v1);
    const float denominator = D3DXPlaneDotNormal(p, &direction);
    // A line parallel to the plane, or v1 equal to v2, has a zero denominator and returns nullptr
    // with out unwritten.
    if (denominator == 0.0f) return nullptr;
    // t is a parameter along the whole line through v1 and v2, not limited to the segment: plane z
    // = 3 (0,0,1,-3) with v1 at the origin and v2 (0,0,1) gives t 3 and the point (0,0,3).
    const float t = -D3DXPlaneDotCoord(p, v1) / denominator;
    *out = D3DXVECTOR3(v1->x + t * direction.x, v1->y + t * direction.y, v1->z + t * direction.z);
    return out;
}

D3DXPLANE* D3DXPlaneTransform(D3DXPLANE* out, const D3DXPLANE* p, const D3DXMATRIX* m) {
    // The plane is multiplied as a row vector by m directly, so to move a plane along with points
    // transformed by some matrix M, m has to be the inverse transpose of M.
    const D3DXVECTOR4 v(p->a, p->b, p->c, p->d);
    D3DXVECTOR4 r;
    D3DXVec4Transform(&r, &v, m);
    *out = D3DXPLANE(r.x, r.y, r.z, r.w);
    return out;
}

// ---------------------------------------------------------------------------------------------
// Colours

D3DXCOLOR* D3DXColorAdd(D3DXCOLOR* out, const D3DXCOLOR* c1, const D3DXCOLOR* c2) {
    *out = *c1 + *c2;
    return out;
}

D3DXCOLOR* D3DXColorSubtract(D3DXCOLOR* out, const D3DXCOLOR* c1, const D3DXCOLOR* c2) {
    *out = *c1 - *c2;
    return out;
}

D3DXCOLOR* D3DXColorScale(D3DXCOLOR* out, const D3DXCOLOR* c, float s) {
    *out = *c * s;
    return out;
}

// Channel-wise product including alpha; nothing here clamps, so values leave [0, 1] only if the
// inputs do.
D3DXCOLOR* D3DXColorModulate(D3DXCOLOR* out, const D3DXCOLOR* c1, const D3DXCOLOR* c2) {
    *out = D3DXCOLOR(c1->r * c2->r, c1->g * c2->g, c1->b * c2->b, c1->a * c2->a);
    return out;
}

// Same blend as the vector lerps, applied to all four channels including alpha.
D3DXCOLOR* D3DXColorLerp(D3DXCOLOR* out, const D3DXCOLOR* c1, const D3DXCOLOR* c2, float s) {
    *out = D3DXCOLOR(c1->r + s * (c2->r - c1->r), c1->g + s * (c2->g - c1->g), c1->b + s * (c2->b - c1->b),
                     c1->a + s * (c2->a - c1->a));
    return out;
}

D3DXCOLOR* D3DXColorNegative(D3DXCOLOR* out, const D3DXCOLOR* c) {
    *out = D3DXCOLOR(1.0f - c->r, 1.0f - c->g, 1.0f - c->b, c->a);
    return out;
}

// ---------------------------------------------------------------------------------------------
// The matrix stack

namespace {

// A stack of matrices that is never empty: it starts holding one identity matrix, and Pop refuses
// to remove the last one, so back() is always valid.
class MatrixStack final : public D3DObject<ID3DXMatrixStack> {
public:
    MatrixStack() {
        D3DXMATRIX identity;
        m_matrices.push_back(*D3DXMatrixIdentity(&identity));
    }

    HRESULT Pop() override {
        // Popping the last remaining matrix fails with D3DERR_INVALIDCALL and leaves the stack
        // unchanged.
        if (m_matrices.size() <= 1) return D3DERR_INVALIDCALL;
        m_matrices.pop_back();
        return D3D_OK;
    }
    HRESULT Push() override {
        // The new top starts as a copy of the old top, so later changes can be undone by Pop.
        m_matrices.push_back(m_matrices.back());
        return D3D_OK;
    }
    HRESULT LoadIdentity() override {
        D3DXMatrixIdentity(&m_matrices.back());
        return D3D_OK;
    }
    HRESULT LoadMatrix(const D3DXMATRIX* m) override {
        m_matrices.back() = *m;
        return D3D_OK;
    }
    HRESULT MultMatrix(const D3DXMATRIX* m) override {
        // top = top * m, so under row vectors m applies after everything already on the top.
        D3DXMatrixMultiply(&m_matrices.back(), &m_matrices.back(), m);
        return D3D_OK;
    }
    HRESULT MultMatrixLocal(const D3DXMATRIX* m) override {
        // top = m * top, so m applies first, in the local frame, e.g. ScaleLocal on a translation
        // top scales before translating.
        D3DXMatrixMultiply(&m_matrices.back(), m, &m_matrices.back());
        return D3D_OK;
    }
    HRESULT RotateAxis(const D3DXVECTOR3* axis, float angle) override {
        D3DXMATRIX m;
        return MultMatrix(D3DXMatrixRotationAxis(&m, axis, angle));
    }
    HRESULT RotateAxisLocal(const D3DXVECTOR3* axis, float angle) override {
        D3DXMATRIX m;
        return MultMatrixLocal(D3DXMatrixRotationAxis(&m, axis, angle));
    }
    HRESULT RotateYawPitchRoll(float yaw, float pitch, float roll) override {
        D3DXMATRIX m;
        return MultMatrix(D3DXMatrixRotationYawPitchRoll(&m, yaw, pitch, roll));
    }
    HRESULT RotateYawPitchRollLocal(float yaw, float pitch, float roll) override {
        D3DXMATRIX m;
        return MultMatrixLocal(D3DXMatrixRotationYawPitchRoll(&m, yaw, pitch, roll));
    }
    HRESULT Scale(float x, float y, float z) override {
        D3DXMATRIX m;
        return MultMatrix(D3DXMatrixScaling(&m, x, y, z));
    }
    HRESULT ScaleLocal(float x, float y, float z) override {
        D3DXMATRIX m;
        return MultMatrixLocal(D3DXMatrixScaling(&m, x, y, z));
    }
    HRESULT Translate(float x, float y, float z) override {
        D3DXMATRIX m;
        return MultMatrix(D3DXMatrixTranslation(&m, x, y, z));
    }
    HRESULT TranslateLocal(float x, float y, float z) override {
        D3DXMATRIX m;
        return MultMatrixLocal(D3DXMatrixTranslation(&m, x, y, z));
    }
    // The pointer refers into the vector and becomes invalid after a Push reallocates it or after
    // a Pop removes that entry.
    D3DXMATRIX* GetTop() override { return &m_matrices.back(); }

private:
    std::vector<D3DXMATRIX> m_matrices;
};

}  // namespace

// The flags argument is ignored; an allocation failure returns E_OUTOFMEMORY and leaves *stack
// null.
HRESULT D3DXCreateMatrixStack(DWORD, ID3DXMatrixStack** stack) {
    if (!stack) return D3DERR_INVALIDCALL;
    *stack = new (std::nothrow) MatrixStack;
    return *stack ? D3D_OK : E_OUTOFMEMORY;
}
