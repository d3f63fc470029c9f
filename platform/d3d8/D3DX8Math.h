/*
 * Declares single-precision vector, matrix, quaternion, plane and colour types, plus free
 * functions that take pointers to them and write through an output pointer. The small value types
 * keep their arithmetic inline. Matrix products, inversion and the named helpers are out-of-line
 * functions. The 3D vector and matrix types derive from the D3D8 structs D3DVECTOR and D3DMATRIX,
 * and every type converts to a float pointer. ID3DXMatrixStack, made by D3DXCreateMatrixStack, is
 * a reference-counted stack that composes matrices either to the right or to the left of its top.
 */
#pragma once
// The D3DX 8 maths: vectors, row-vector matrices, quaternions, planes, colours, the matrix
// stack. Keeps: names, argument order, the output pointer returned (null where D3DX gives null,
// e.g. a singular inverse), single-precision arithmetic, the right-handed helpers, yaw about Y,
// pitch about X, roll about Z, and the quaternion product order (q1 * q2 rotates by q1 first).
// Does not keep: SIMD paths (results round as the plain single-precision formulas), the
// Hermite/Catmull-Rom/barycentric helpers, shadow and reflection matrices.
#include "platform/d3d8/D3D8.h"

// D3DX_1BYPI is the reciprocal of D3DX_PI, so a division by pi can be written as a multiplication.
constexpr float D3DX_PI = 3.141592654f;
constexpr float D3DX_1BYPI = 0.318309886f;
// Both conversions are constexpr and multiply by a constant ratio. For example,
// D3DXToRadian(180.0f) gives D3DX_PI and D3DXToRadian(90.0f) gives about 1.5708f, up to float
// rounding.
constexpr float D3DXToRadian(float degree) { return degree * (D3DX_PI / 180.0f); }
constexpr float D3DXToDegree(float radian) { return radian * (180.0f / D3DX_PI); }

// ---------------------------------------------------------------------------------------------
// Types

struct D3DXVECTOR2 {
    // The two floats must stay adjacent and first, because the float* conversions return &x and
    // the result is read as a float[2].
    float x, y;

    // Defaulted, so `D3DXVECTOR2 v;` leaves x and y indeterminate. Write every component before
    // reading, or write D3DXVECTOR2{} to get zeros.
    D3DXVECTOR2() = default;
    D3DXVECTOR2(float x_, float y_) : x(x_), y(y_) {}
    // Reads f[0] and f[1] with no length check. The constructor is explicit so that a stray float
    // pointer never becomes a vector silently.
    explicit D3DXVECTOR2(const float* f) : x(f[0]), y(f[1]) {}

    operator float*() { return &x; }
    operator const float*() const { return &x; }

    D3DXVECTOR2& operator+=(const D3DXVECTOR2& v) {
        x += v.x;
        y += v.y;
        return *this;
    }
    D3DXVECTOR2& operator-=(const D3DXVECTOR2& v) {
        x -= v.x;
        y -= v.y;
        return *this;
    }
    D3DXVECTOR2& operator*=(float f) {
        x *= f;
        y *= f;
        return *this;
    }
    // Takes one reciprocal and multiplies by it, so results can differ in the last bit from
    // dividing each component. An f of 0 gives an infinite reciprocal, and the components become
    // infinite or NaN.
    D3DXVECTOR2& operator/=(float f) {
        const float inv = 1.0f / f;
        x *= inv;
        y *= inv;
        return *this;
    }
    D3DXVECTOR2 operator+() const { return *this; }
    D3DXVECTOR2 operator-() const { return {-x, -y}; }
    D3DXVECTOR2 operator+(const D3DXVECTOR2& v) const { return {x + v.x, y + v.y}; }
    D3DXVECTOR2 operator-(const D3DXVECTOR2& v) const { return {x - v.x, y - v.y}; }
    // No scalar overload divides or multiplies in place; these return new values and leave *this
    // unchanged.
    D3DXVECTOR2 operator*(float f) const { return {x * f, y * f}; }
    D3DXVECTOR2 operator/(float f) const {
        const float inv = 1.0f / f;
        return {x * inv, y * inv};
    }
    friend D3DXVECTOR2 operator*(float f, const D3DXVECTOR2& v) { return {f * v.x, f * v.y}; }
    // Compares floats exactly, with no tolerance. A NaN component makes a vector unequal even to
    // itself, and -0.0f equals 0.0f.
    bool operator==(const D3DXVECTOR2& v) const { return x == v.x && y == v.y; }
    bool operator!=(const D3DXVECTOR2& v) const { return !(*this == v); }
};

// Inherits x, y and z from D3DVECTOR. A D3DVECTOR converts implicitly through the constructor
// below, and a D3DXVECTOR3 can be passed wherever a D3DVECTOR is wanted.
struct D3DXVECTOR3 : public D3DVECTOR {
    D3DXVECTOR3() = default;
    // Brace-initialises the D3DVECTOR base in x, y, z order.
    D3DXVECTOR3(float x_, float y_, float z_) : D3DVECTOR{x_, y_, z_} {}
    D3DXVECTOR3(const D3DVECTOR& v) : D3DVECTOR(v) {}
    explicit D3DXVECTOR3(const float* f) : D3DVECTOR{f[0], f[1], f[2]} {}

    // The returned &x is valid as a float[3] only while D3DVECTOR lays out x, y and z
    // consecutively.
    operator float*() { return &x; }
    operator const float*() const { return &x; }

    D3DXVECTOR3& operator+=(const D3DXVECTOR3& v) {
        x += v.x;
        y += v.y;
        z += v.z;
        return *this;
    }
    D3DXVECTOR3& operator-=(const D3DXVECTOR3& v) {
        x -= v.x;
        y -= v.y;
        z -= v.z;
        return *this;
    }
    D3DXVECTOR3& operator*=(float f) {
        x *= f;
        y *= f;
        z *= f;
        return *this;
    }
    // Divides with a single reciprocal, just as D3DXVECTOR2::operator/= does.
    D3DXVECTOR3& operator/=(float f) {
        const float inv = 1.0f / f;
        x *= inv;
        y *= inv;
        z *= inv;
        return *this;
    }
    D3DXVECTOR3 operator+() const { return *this; }
    D3DXVECTOR3 operator-() const { return {-x, -y, -z}; }
    D3DXVECTOR3 operator+(const D3DXVECTOR3& v) const { return {x + v.x, y + v.y, z + v.z}; }
    D3DXVECTOR3 operator-(const D3DXVECTOR3& v) const { return {x - v.x, y - v.y, z - v.z}; }
    D3DXVECTOR3 operator*(float f) const { return {x * f, y * f, z * f}; }
    D3DXVECTOR3 operator/(float f) const {
        const float inv = 1.0f / f;
        return {x * inv, y * inv, z * inv};
    }
    friend D3DXVECTOR3 operator*(float f, const D3DXVECTOR3& v) { return {f * v.x, f * v.y, f * v.z}; }
    bool operator==(const D3DXVECTOR3& v) const { return x == v.x && y == v.y && z == v.z; }
    bool operator!=(const D3DXVECTOR3& v) const { return !(*this == v); }
};

// x comes first, and w is the fourth float. D3DXVec3Transform writes its homogeneous result here,
// with w left undivided.
struct D3DXVECTOR4 {
    float x, y, z, w;

    D3DXVECTOR4() = default;
    D3DXVECTOR4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    explicit D3DXVECTOR4(const float* f) : x(f[0]), y(f[1]), z(f[2]), w(f[3]) {}

    operator float*() { return &x; }
    operator const float*() const { return &x; }

    D3DXVECTOR4& operator+=(const D3DXVECTOR4& v) {
        x += v.x;
        y += v.y;
        z += v.z;
        w += v.w;
        return *this;
    }
    D3DXVECTOR4& operator-=(const D3DXVECTOR4& v) {
        x -= v.x;
        y -= v.y;
        z -= v.z;
        w -= v.w;
        return *this;
    }
    D3DXVECTOR4& operator*=(float f) {
        x *= f;
        y *= f;
        z *= f;
        w *= f;
        return *this;
    }
    // Divides with a single reciprocal, as the other vector types do; f of 0 makes every component
    // infinite or NaN.
    D3DXVECTOR4& operator/=(float f) {
        const float inv = 1.0f / f;
        x *= inv;
        y *= inv;
        z *= inv;
        w *= inv;
        return *this;
    }
    D3DXVECTOR4 operator+() const { return *this; }
    D3DXVECTOR4 operator-() const { return {-x, -y, -z, -w}; }
    D3DXVECTOR4 operator+(const D3DXVECTOR4& v) const { return {x + v.x, y + v.y, z + v.z, w + v.w}; }
    D3DXVECTOR4 operator-(const D3DXVECTOR4& v) const { return {x - v.x, y - v.y, z - v.z, w - v.w}; }
    D3DXVECTOR4 operator*(float f) const { return {x * f, y * f, z * f, w * f}; }
    D3DXVECTOR4 operator/(float f) const {
        const float inv = 1.0f / f;
        return {x * inv, y * inv, z * inv, w * inv};
    }
    friend D3DXVECTOR4 operator*(float f, const D3DXVECTOR4& v) { return {f * v.x, f * v.y, f * v.z, f * v.w}; }
    bool operator==(const D3DXVECTOR4& v) const { return x == v.x && y == v.y && z == v.z && w == v.w; }
    bool operator!=(const D3DXVECTOR4& v) const { return !(*this == v); }
};

// Stores its 16 floats in D3DMATRIX. The call operators reach them as m[row][column], and the
// float* conversions start at _11. Points are multiplied as row vectors (v * M), so a w of 1
// brings in the fourth row and a w of 0 skips it.
struct D3DXMATRIX : public D3DMATRIX {
    D3DXMATRIX() = default;
    D3DXMATRIX(const D3DMATRIX& m) : D3DMATRIX(m) {}
    explicit D3DXMATRIX(const float* f);
    D3DXMATRIX(float f11, float f12, float f13, float f14, float f21, float f22, float f23, float f24, float f31,
               float f32, float f33, float f34, float f41, float f42, float f43, float f44);

    // Row and column are zero-based, run from 0 to 3, and are not checked.
    float& operator()(UINT row, UINT column) { return m[row][column]; }
    float operator()(UINT row, UINT column) const { return m[row][column]; }
    // Returns &_11, so the matrix can be read as 16 floats, one row after another.
    operator float*() { return &_11; }
    operator const float*() const { return &_11; }

    D3DXMATRIX& operator*=(const D3DXMATRIX& other);
    D3DXMATRIX& operator+=(const D3DXMATRIX& other);
    D3DXMATRIX& operator-=(const D3DXMATRIX& other);
    D3DXMATRIX& operator*=(float f);
    D3DXMATRIX& operator/=(float f);
    D3DXMATRIX operator+() const { return *this; }
    D3DXMATRIX operator-() const;
    // With row vectors, v * (A * B) equals (v * A) * B. So A * B applies A first and then B.
    D3DXMATRIX operator*(const D3DXMATRIX& other) const;
    D3DXMATRIX operator+(const D3DXMATRIX& other) const;
    D3DXMATRIX operator-(const D3DXMATRIX& other) const;
    D3DXMATRIX operator*(float f) const;
    D3DXMATRIX operator/(float f) const;
    // A scalar on the left forwards to matrix * f, so f * M and M * f give the same result.
    friend D3DXMATRIX operator*(float f, const D3DXMATRIX& matrix) { return matrix * f; }
    bool operator==(const D3DXMATRIX& other) const;
    bool operator!=(const D3DXMATRIX& other) const { return !(*this == other); }
};

// The vector part x, y, z is stored before the scalar w, so the identity rotation is (0, 0, 0, 1).
// The float* conversions expose the parts in that same order.
struct D3DXQUATERNION {
    float x, y, z, w;

    D3DXQUATERNION() = default;
    D3DXQUATERNION(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    explicit D3DXQUATERNION(const float* f) : x(f[0]), y(f[1]), z(f[2]), w(f[3]) {}

    operator float*() { return &x; }
    operator const float*() const { return &x; }

    D3DXQUATERNION& operator+=(const D3DXQUATERNION& q) {
        x += q.x;
        y += q.y;
        z += q.z;
        w += q.w;
        return *this;
    }
    D3DXQUATERNION& operator-=(const D3DXQUATERNION& q) {
        x -= q.x;
        y -= q.y;
        z -= q.z;
        w -= q.w;
        return *this;
    }
    // Rotation by this, then by q (D3DXQuaternionMultiply(this, q)).
    D3DXQUATERNION& operator*=(const D3DXQUATERNION& q);
    D3DXQUATERNION& operator*=(float f) {
        x *= f;
        y *= f;
        z *= f;
        w *= f;
        return *this;
    }
    D3DXQUATERNION& operator/=(float f) {
        const float inv = 1.0f / f;
        x *= inv;
        y *= inv;
        z *= inv;
        w *= inv;
        return *this;
    }
    D3DXQUATERNION operator+() const { return *this; }
    D3DXQUATERNION operator-() const { return {-x, -y, -z, -w}; }
    D3DXQUATERNION operator+(const D3DXQUATERNION& q) const { return {x + q.x, y + q.y, z + q.z, w + q.w}; }
    D3DXQUATERNION operator-(const D3DXQUATERNION& q) const { return {x - q.x, y - q.y, z - q.z, w - q.w}; }
    D3DXQUATERNION operator*(const D3DXQUATERNION& q) const;
    // Scaling all four parts of a unit quaternion leaves it no longer unit. Negating it, as
    // operator- does, gives the same rotation.
    D3DXQUATERNION operator*(float f) const { return {x * f, y * f, z * f, w * f}; }
    D3DXQUATERNION operator/(float f) const {
        const float inv = 1.0f / f;
        return {x * inv, y * inv, z * inv, w * inv};
    }
    friend D3DXQUATERNION operator*(float f, const D3DXQUATERNION& q) { return {f * q.x, f * q.y, f * q.z, f * q.w}; }
    bool operator==(const D3DXQUATERNION& q) const { return x == q.x && y == q.y && z == q.z && w == q.w; }
    bool operator!=(const D3DXQUATERNION& q) const { return !(*this == q); }
};

// The plane a*x + b*y + c*z + d = 0.
struct D3DXPLANE {
    // (a, b, c) is the normal. Only when it has length 1 does a*x + b*y + c*z + d give the signed
    // distance of a point. For example, (0, 0, 1, -5) is the plane z = 5, and the point (0, 0, 8)
    // gives 3.
    float a, b, c, d;

    D3DXPLANE() = default;
    D3DXPLANE(float a_, float b_, float c_, float d_) : a(a_), b(b_), c(c_), d(d_) {}
    explicit D3DXPLANE(const float* f) : a(f[0]), b(f[1]), c(f[2]), d(f[3]) {}

    operator float*() { return &a; }
    operator const float*() const { return &a; }

    D3DXPLANE operator+() const { return *this; }
    // Negating all four parts keeps the same set of points but reverses the normal, so the sign of
    // every side test flips.
    D3DXPLANE operator-() const { return {-a, -b, -c, -d}; }
    bool operator==(const D3DXPLANE& p) const { return a == p.a && b == p.b && c == p.c && d == p.d; }
    bool operator!=(const D3DXPLANE& p) const { return !(*this == p); }
};

// A colour of four floats, usually in 0..1; converts to and from packed ARGB.
struct D3DXCOLOR {
    // Stored as r, g, b, a, which is not the same order as the alpha-first packed DWORD.
    float r, g, b, a;

    D3DXCOLOR() = default;
    // Builds the colour from the packed form that operator DWORD produces. Packing clamps, so 1.3
    // and 1.0 both pack to 255 and -0.2 packs to 0. A channel of 0.5 packs to 128, since 0.5 * 255
    // + 0.5 = 128.0.
    D3DXCOLOR(DWORD argb);
    D3DXCOLOR(float r_, float g_, float b_, float a_) : r(r_), g(g_), b(b_), a(a_) {}
    explicit D3DXCOLOR(const float* f) : r(f[0]), g(f[1]), b(f[2]), a(f[3]) {}
    // Copies the fields one by one. Together with operator D3DCOLORVALUE, this converts both ways
    // without going through the packed form.
    D3DXCOLOR(const D3DCOLORVALUE& c) : r(c.r), g(c.g), b(c.b), a(c.a) {}

    // Packs with each channel clamped to 0..1 and rounded (x * 255 + 0.5).
    operator DWORD() const;
    operator float*() { return &r; }
    operator const float*() const { return &r; }
    operator D3DCOLORVALUE() const { return {r, g, b, a}; }

    D3DXCOLOR& operator+=(const D3DXCOLOR& c) {
        r += c.r;
        g += c.g;
        b += c.b;
        a += c.a;
        return *this;
    }
    D3DXCOLOR& operator-=(const D3DXCOLOR& c) {
        r -= c.r;
        g -= c.g;
        b -= c.b;
        a -= c.a;
        return *this;
    }
    D3DXCOLOR& operator*=(float f) {
        r *= f;
        g *= f;
        b *= f;
        a *= f;
        return *this;
    }
    D3DXCOLOR& operator/=(float f) {
        const float inv = 1.0f / f;
        r *= inv;
        g *= inv;
        b *= inv;
        a *= inv;
        return *this;
    }
    D3DXCOLOR operator+() const { return *this; }
    D3DXCOLOR operator-() const { return {-r, -g, -b, -a}; }
    D3DXCOLOR operator+(const D3DXCOLOR& c) const { return {r + c.r, g + c.g, b + c.b, a + c.a}; }
    D3DXCOLOR operator-(const D3DXCOLOR& c) const { return {r - c.r, g - c.g, b - c.b, a - c.a}; }
    // Nothing here clamps. Scaling 0.8 by 2 gives 1.6, and only the DWORD conversion clamps that
    // back to 255.
    D3DXCOLOR operator*(float f) const { return {r * f, g * f, b * f, a * f}; }
    D3DXCOLOR operator/(float f) const {
        const float inv = 1.0f / f;
        return {r * inv, g * inv, b * inv, a * inv};
    }
    friend D3DXCOLOR operator*(float f, const D3DXCOLOR& c) { return {f * c.r, f * c.g, f * c.b, f * c.a}; }
    bool operator==(const D3DXCOLOR& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
    bool operator!=(const D3DXCOLOR& c) const { return !(*this == c); }
};

// ---------------------------------------------------------------------------------------------
// 2D vectors

float D3DXVec2Length(const D3DXVECTOR2* v);
// A squared length orders vectors the same way as the length does. For example, (3, 4) gives 25
// where the length is 5, so comparisons can skip the square root.
float D3DXVec2LengthSq(const D3DXVECTOR2* v);
float D3DXVec2Dot(const D3DXVECTOR2* v1, const D3DXVECTOR2* v2);
// The z of the 3D cross product: positive when v2 lies counter-clockwise of v1.
float D3DXVec2CCW(const D3DXVECTOR2* v1, const D3DXVECTOR2* v2);
// Each function returns out, so calls can nest, as in D3DXVec2Length(D3DXVec2Add(&t, &a, &b)).
D3DXVECTOR2* D3DXVec2Add(D3DXVECTOR2* out, const D3DXVECTOR2* v1, const D3DXVECTOR2* v2);
D3DXVECTOR2* D3DXVec2Subtract(D3DXVECTOR2* out, const D3DXVECTOR2* v1, const D3DXVECTOR2* v2);
D3DXVECTOR2* D3DXVec2Scale(D3DXVECTOR2* out, const D3DXVECTOR2* v, float s);
D3DXVECTOR2* D3DXVec2Lerp(D3DXVECTOR2* out, const D3DXVECTOR2* v1, const D3DXVECTOR2* v2, float s);
// A zero vector stays zero.
D3DXVECTOR2* D3DXVec2Normalize(D3DXVECTOR2* out, const D3DXVECTOR2* v);

// ---------------------------------------------------------------------------------------------
// 3D vectors

float D3DXVec3Length(const D3DXVECTOR3* v);
float D3DXVec3LengthSq(const D3DXVECTOR3* v);
float D3DXVec3Dot(const D3DXVECTOR3* v1, const D3DXVECTOR3* v2);
// Argument order matters: (1, 0, 0) x (0, 1, 0) is (0, 0, 1), and swapping the arguments negates
// the result.
D3DXVECTOR3* D3DXVec3Cross(D3DXVECTOR3* out, const D3DXVECTOR3* v1, const D3DXVECTOR3* v2);
D3DXVECTOR3* D3DXVec3Add(D3DXVECTOR3* out, const D3DXVECTOR3* v1, const D3DXVECTOR3* v2);
D3DXVECTOR3* D3DXVec3Subtract(D3DXVECTOR3* out, const D3DXVECTOR3* v1, const D3DXVECTOR3* v2);
D3DXVECTOR3* D3DXVec3Minimize(D3DXVECTOR3* out, const D3DXVECTOR3* v1, const D3DXVECTOR3* v2);
D3DXVECTOR3* D3DXVec3Maximize(D3DXVECTOR3* out, const D3DXVECTOR3* v1, const D3DXVECTOR3* v2);
D3DXVECTOR3* D3DXVec3Scale(D3DXVECTOR3* out, const D3DXVECTOR3* v, float s);
D3DXVECTOR3* D3DXVec3Lerp(D3DXVECTOR3* out, const D3DXVECTOR3* v1, const D3DXVECTOR3* v2, float s);
// A zero vector stays zero.
D3DXVECTOR3* D3DXVec3Normalize(D3DXVECTOR3* out, const D3DXVECTOR3* v);
// (x, y, z, 1) * m.
D3DXVECTOR4* D3DXVec3Transform(D3DXVECTOR4* out, const D3DXVECTOR3* v, const D3DXMATRIX* m);
// (x, y, z, 1) * m, divided by the resulting w.
D3DXVECTOR3* D3DXVec3TransformCoord(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m);
// (x, y, z, 0) * m: a direction, without translation.
D3DXVECTOR3* D3DXVec3TransformNormal(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m);
// Object space to the viewport: x and y in pixels (y down), z in MinZ..MaxZ. Any matrix may be
// null (identity).
D3DXVECTOR3* D3DXVec3Project(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DVIEWPORT8* viewport,
                             const D3DXMATRIX* projection, const D3DXMATRIX* view, const D3DXMATRIX* world);
// The inverse of D3DXVec3Project; null when the combined matrix is singular.
D3DXVECTOR3* D3DXVec3Unproject(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DVIEWPORT8* viewport,
                               const D3DXMATRIX* projection, const D3DXMATRIX* view, const D3DXMATRIX* world);

// ---------------------------------------------------------------------------------------------
// 4D vectors

float D3DXVec4Length(const D3DXVECTOR4* v);
float D3DXVec4LengthSq(const D3DXVECTOR4* v);
float D3DXVec4Dot(const D3DXVECTOR4* v1, const D3DXVECTOR4* v2);
D3DXVECTOR4* D3DXVec4Add(D3DXVECTOR4* out, const D3DXVECTOR4* v1, const D3DXVECTOR4* v2);
D3DXVECTOR4* D3DXVec4Subtract(D3DXVECTOR4* out, const D3DXVECTOR4* v1, const D3DXVECTOR4* v2);
D3DXVECTOR4* D3DXVec4Scale(D3DXVECTOR4* out, const D3DXVECTOR4* v, float s);
D3DXVECTOR4* D3DXVec4Lerp(D3DXVECTOR4* out, const D3DXVECTOR4* v1, const D3DXVECTOR4* v2, float s);
D3DXVECTOR4* D3DXVec4Normalize(D3DXVECTOR4* out, const D3DXVECTOR4* v);
// Multiplies the full (x, y, z, w) by m, so w sets how much of the fourth row is added.
D3DXVECTOR4* D3DXVec4Transform(D3DXVECTOR4* out, const D3DXVECTOR4* v, const D3DXMATRIX* m);

// ---------------------------------------------------------------------------------------------
// Matrices. Every function accepts out aliasing an input.

D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* out);
bool D3DXMatrixIsIdentity(const D3DXMATRIX* m);
// A determinant of 0 marks exactly the singular matrices, the ones for which D3DXMatrixInverse
// returns null.
float D3DXMatrixDeterminant(const D3DXMATRIX* m);
// Swapping rows and columns turns a row-vector matrix into the equivalent matrix for column
// vectors.
D3DXMATRIX* D3DXMatrixTranspose(D3DXMATRIX* out, const D3DXMATRIX* m);
// m1 * m2: transforms by m1, then by m2.
D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* m1, const D3DXMATRIX* m2);
D3DXMATRIX* D3DXMatrixMultiplyTranspose(D3DXMATRIX* out, const D3DXMATRIX* m1, const D3DXMATRIX* m2);
// Null (out untouched) when m is singular; the determinant is stored when asked for.
D3DXMATRIX* D3DXMatrixInverse(D3DXMATRIX* out, float* determinant, const D3DXMATRIX* m);
// The scaling matrix has determinant sx * sy * sz. A negative factor mirrors, and any zero factor
// makes the matrix singular.
D3DXMATRIX* D3DXMatrixScaling(D3DXMATRIX* out, float sx, float sy, float sz);
// The translation is applied through the fourth row. Moving (1, 2, 3) by (10, 0, 0) gives (11, 2,
// 3) through D3DXVec3Transform or D3DXVec3TransformCoord. D3DXVec3TransformNormal leaves it at (1,
// 2, 3), because its w of 0 skips that row.
D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* out, float x, float y, float z);
// Rotations by an angle in radians, clockwise when looking along the axis towards the origin
// (so RotationZ takes +x towards +y).
D3DXMATRIX* D3DXMatrixRotationX(D3DXMATRIX* out, float angle);
// By the rule stated above, a quarter turn about Z, pi / 2, takes (1, 0, 0) to (0, 1, 0) up to
// rounding.
D3DXMATRIX* D3DXMatrixRotationY(D3DXMATRIX* out, float angle);
D3DXMATRIX* D3DXMatrixRotationZ(D3DXMATRIX* out, float angle);
D3DXMATRIX* D3DXMatrixRotationAxis(D3DXMATRIX* out, const D3DXVECTOR3* axis, float angle);
D3DXMATRIX* D3DXMatrixRotationQuaternion(D3DXMATRIX* out, const D3DXQUATERNION* q);
// Roll about Z, then pitch about X, then yaw about Y.
D3DXMATRIX* D3DXMatrixRotationYawPitchRoll(D3DXMATRIX* out, float yaw, float pitch, float roll);
// The RH and LH forms differ only in handedness, so use a view and a projection of the same
// handedness.
D3DXMATRIX* D3DXMatrixLookAtRH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at, const D3DXVECTOR3* up);
D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at, const D3DXVECTOR3* up);
D3DXMATRIX* D3DXMatrixPerspectiveRH(D3DXMATRIX* out, float width, float height, float zNear, float zFar);
D3DXMATRIX* D3DXMatrixPerspectiveLH(D3DXMATRIX* out, float width, float height, float zNear, float zFar);
D3DXMATRIX* D3DXMatrixPerspectiveFovRH(D3DXMATRIX* out, float fovY, float aspect, float zNear, float zFar);
D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* out, float fovY, float aspect, float zNear, float zFar);
D3DXMATRIX* D3DXMatrixOrthoRH(D3DXMATRIX* out, float width, float height, float zNear, float zFar);
D3DXMATRIX* D3DXMatrixOrthoLH(D3DXMATRIX* out, float width, float height, float zNear, float zFar);
D3DXMATRIX* D3DXMatrixOrthoOffCenterRH(D3DXMATRIX* out, float left, float right, float bottom, float top, float zNear,
                                       float zFar);
D3DXMATRIX* D3DXMatrixOrthoOffCenterLH(D3DXMATRIX* out, float left, float right, float bottom, float top, float zNear,
                                       float zFar);

// ---------------------------------------------------------------------------------------------
// Quaternions

D3DXQUATERNION* D3DXQuaternionIdentity(D3DXQUATERNION* out);
// The identity quaternion is (0, 0, 0, 1), which is no rotation.
bool D3DXQuaternionIsIdentity(const D3DXQUATERNION* q);
float D3DXQuaternionLength(const D3DXQUATERNION* q);
float D3DXQuaternionLengthSq(const D3DXQUATERNION* q);
// q and -q are the same rotation, so the sign of the dot product shows which of q2 and -q2 lies on
// the shorter arc from q1.
float D3DXQuaternionDot(const D3DXQUATERNION* q1, const D3DXQUATERNION* q2);
// For a unit quaternion, the conjugate (-x, -y, -z, w) is also its inverse.
D3DXQUATERNION* D3DXQuaternionConjugate(D3DXQUATERNION* out, const D3DXQUATERNION* q);
// The rotation q1 followed by q2 (the Hamilton product q2 q1).
D3DXQUATERNION* D3DXQuaternionMultiply(D3DXQUATERNION* out, const D3DXQUATERNION* q1, const D3DXQUATERNION* q2);
D3DXQUATERNION* D3DXQuaternionNormalize(D3DXQUATERNION* out, const D3DXQUATERNION* q);
D3DXQUATERNION* D3DXQuaternionInverse(D3DXQUATERNION* out, const D3DXQUATERNION* q);
D3DXQUATERNION* D3DXQuaternionRotationAxis(D3DXQUATERNION* out, const D3DXVECTOR3* axis, float angle);
D3DXQUATERNION* D3DXQuaternionRotationMatrix(D3DXQUATERNION* out, const D3DXMATRIX* m);
D3DXQUATERNION* D3DXQuaternionRotationYawPitchRoll(D3DXQUATERNION* out, float yaw, float pitch, float roll);
void D3DXQuaternionToAxisAngle(const D3DXQUATERNION* q, D3DXVECTOR3* axis, float* angle);
// Spherical interpolation along the shorter arc.
D3DXQUATERNION* D3DXQuaternionSlerp(D3DXQUATERNION* out, const D3DXQUATERNION* q1, const D3DXQUATERNION* q2, float t);

// ---------------------------------------------------------------------------------------------
// Planes

float D3DXPlaneDot(const D3DXPLANE* p, const D3DXVECTOR4* v);
float D3DXPlaneDotCoord(const D3DXPLANE* p, const D3DXVECTOR3* v);
float D3DXPlaneDotNormal(const D3DXPLANE* p, const D3DXVECTOR3* v);
// Scales so that (a, b, c) has length 1; a plane without normal becomes all zero.
D3DXPLANE* D3DXPlaneNormalize(D3DXPLANE* out, const D3DXPLANE* p);
// A unit normal (0, 0, 1) through the point (0, 0, 5) gives the plane (0, 0, 1, -5). This is the
// plane from the distance example on D3DXPLANE.
D3DXPLANE* D3DXPlaneFromPointNormal(D3DXPLANE* out, const D3DXVECTOR3* point, const D3DXVECTOR3* normal);
D3DXPLANE* D3DXPlaneFromPoints(D3DXPLANE* out, const D3DXVECTOR3* v1, const D3DXVECTOR3* v2, const D3DXVECTOR3* v3);
// Null when the line is parallel to the plane.
D3DXVECTOR3* D3DXPlaneIntersectLine(D3DXVECTOR3* out, const D3DXPLANE* p, const D3DXVECTOR3* v1, const D3DXVECTOR3* v2);
// The plane times m, as a row vector (m is the inverse transpose of the point transform).
D3DXPLANE* D3DXPlaneTransform(D3DXPLANE* out, const D3DXPLANE* p, const D3DXMATRIX* m);

// ---------------------------------------------------------------------------------------------
// Colours

D3DXCOLOR* D3DXColorAdd(D3DXCOLOR* out, const D3DXCOLOR* c1, const D3DXCOLOR* c2);
D3DXCOLOR* D3DXColorSubtract(D3DXCOLOR* out, const D3DXCOLOR* c1, const D3DXCOLOR* c2);
D3DXCOLOR* D3DXColorScale(D3DXCOLOR* out, const D3DXCOLOR* c, float s);
D3DXCOLOR* D3DXColorModulate(D3DXCOLOR* out, const D3DXCOLOR* c1, const D3DXCOLOR* c2);
D3DXCOLOR* D3DXColorLerp(D3DXCOLOR* out, const D3DXCOLOR* c1, const D3DXCOLOR* c2, float s);
// 1 - r, 1 - g, 1 - b; alpha kept.
D3DXCOLOR* D3DXColorNegative(D3DXCOLOR* out, const D3DXCOLOR* c);

// ---------------------------------------------------------------------------------------------
// The matrix stack. It always holds at least one matrix, identity at creation; the plain forms
// multiply on the right (top = top * M), the Local forms on the left (top = M * top).

class ID3DXMatrixStack : public IUnknown {
public:
    virtual HRESULT Pop() = 0;  // D3DERR_INVALIDCALL when only one matrix is left
    virtual HRESULT Push() = 0;
    virtual HRESULT LoadIdentity() = 0;
    virtual HRESULT LoadMatrix(const D3DXMATRIX* m) = 0;
    // Order example with the right-multiply forms: starting from identity, Translate(1, 0, 0) and
    // then Scale(2, 2, 2) give top = T * S. The point (1, 0, 0) is moved to (2, 0, 0) and then
    // scaled to (4, 0, 0).
    virtual HRESULT MultMatrix(const D3DXMATRIX* m) = 0;
    // With the same two steps done as Translate(1, 0, 0) and then ScaleLocal(2, 2, 2), top = S *
    // T. The point (1, 0, 0) is scaled to (2, 0, 0) first and then moved to (3, 0, 0).
    virtual HRESULT MultMatrixLocal(const D3DXMATRIX* m) = 0;
    virtual HRESULT RotateAxis(const D3DXVECTOR3* axis, float angle) = 0;
    virtual HRESULT RotateAxisLocal(const D3DXVECTOR3* axis, float angle) = 0;
    virtual HRESULT RotateYawPitchRoll(float yaw, float pitch, float roll) = 0;
    virtual HRESULT RotateYawPitchRollLocal(float yaw, float pitch, float roll) = 0;
    virtual HRESULT Scale(float x, float y, float z) = 0;
    virtual HRESULT ScaleLocal(float x, float y, float z) = 0;
    virtual HRESULT Translate(float x, float y, float z) = 0;
    virtual HRESULT TranslateLocal(float x, float y, float z) = 0;
    virtual D3DXMATRIX* GetTop() = 0;
};

using LPD3DXMATRIXSTACK = ID3DXMatrixStack*;

// The stack derives from IUnknown, so it is reference counted, and whoever receives *stack
// releases it with Release().
HRESULT D3DXCreateMatrixStack(DWORD flags, ID3DXMatrixStack** stack);
