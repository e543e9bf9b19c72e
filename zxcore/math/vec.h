// Vectors of 2, 3 or 4 components.
//
// vec_t<T, N> is the value type of positions, directions, colours and plane equations. It
// is N consecutive components named x, y, z, w and nothing else: no padding and no
// virtual table, so it is stored in files and unit attributes as it lies in memory. The
// component-wise arithmetic is inline here; the helpers the library compiles itself are in
// vec_helpers.h and angles.h.
//
// Conventions shared by all mathematics of the library: right-handed coordinates, a view
// looks along -Z with +Y up and +X to the right; angles are degrees at every interface
// unless a function says radians. A plane equation is a vec_t<float, 4> (a, b, c, d); the
// signed distance of a point is a*x + b*y + c*z + d, positive on the side the normal
// points to.
#pragma once

#include <cmath>
#include <type_traits>

namespace zelvo {

// The tolerance constant of the vector code, 1e-5, for callers that need one. normalize
// below does not use it: it refuses only a length of 0 or one that is not finite.
template <class T>
struct vec_traits_t;

template <>
struct vec_traits_t<float> {
    static const float EPSILON;   // 1e-5
};

template <>
struct vec_traits_t<double> {
    static const double EPSILON;  // 1e-5
};

template <class T, unsigned N>
struct vec_t;

// A pair of components; value type, owned by whoever holds it.
template <class T>
struct vec_t<T, 2> {
    T x, y;

    constexpr vec_t() : x(0), y(0) {}
    constexpr vec_t(T x_, T y_) : x(x_), y(y_) {}

    T& operator[](unsigned i) { return (&x)[i]; }
    const T& operator[](unsigned i) const { return (&x)[i]; }
};

// A triple of components: points, directions, angle triples, colours.
template <class T>
struct vec_t<T, 3> {
    T x, y, z;

    constexpr vec_t() : x(0), y(0), z(0) {}
    constexpr vec_t(T x_, T y_, T z_) : x(x_), y(y_), z(z_) {}

    T& operator[](unsigned i) { return (&x)[i]; }
    const T& operator[](unsigned i) const { return (&x)[i]; }
};

// Four components: plane equations, homogeneous points, tangents with their sign.
template <class T>
struct vec_t<T, 4> {
    T x, y, z, w;

    constexpr vec_t() : x(0), y(0), z(0), w(0) {}
    constexpr vec_t(T x_, T y_, T z_, T w_) : x(x_), y(y_), z(z_), w(w_) {}
    constexpr vec_t(const vec_t<T, 3>& v, T w_) : x(v.x), y(v.y), z(v.z), w(w_) {}

    T& operator[](unsigned i) { return (&x)[i]; }
    const T& operator[](unsigned i) const { return (&x)[i]; }
    vec_t<T, 3> xyz() const { return vec_t<T, 3>(x, y, z); }
};

typedef vec_t<float, 2> vec2_t;
typedef vec_t<float, 3> vec3_t;
typedef vec_t<float, 4> vec4_t;

static_assert(sizeof(vec2_t) == 8 && sizeof(vec3_t) == 12 && sizeof(vec4_t) == 16);
static_assert(std::is_standard_layout_v<vec3_t> && std::is_trivially_copyable_v<vec3_t>);
static_assert(std::is_standard_layout_v<vec4_t> && std::is_trivially_copyable_v<vec4_t>);

template <class T, unsigned N>
inline vec_t<T, N>& operator+=(vec_t<T, N>& a, const vec_t<T, N>& b)
{
    for (unsigned i = 0; i < N; ++i) a[i] += b[i];
    return a;
}

template <class T, unsigned N>
inline vec_t<T, N>& operator-=(vec_t<T, N>& a, const vec_t<T, N>& b)
{
    for (unsigned i = 0; i < N; ++i) a[i] -= b[i];
    return a;
}

template <class T, unsigned N>
inline vec_t<T, N>& operator*=(vec_t<T, N>& a, T s)
{
    for (unsigned i = 0; i < N; ++i) a[i] *= s;
    return a;
}

// Division by a scalar multiplies by its reciprocal; dividing by 0 is the caller's fault.
template <class T, unsigned N>
inline vec_t<T, N>& operator/=(vec_t<T, N>& a, T s)
{
    return a *= T(1) / s;
}

template <class T, unsigned N>
inline vec_t<T, N> operator+(vec_t<T, N> a, const vec_t<T, N>& b) { return a += b; }

template <class T, unsigned N>
inline vec_t<T, N> operator-(vec_t<T, N> a, const vec_t<T, N>& b) { return a -= b; }

template <class T, unsigned N>
inline vec_t<T, N> operator-(vec_t<T, N> a)
{
    for (unsigned i = 0; i < N; ++i) a[i] = -a[i];
    return a;
}

template <class T, unsigned N>
inline vec_t<T, N> operator*(vec_t<T, N> a, T s) { return a *= s; }

template <class T, unsigned N>
inline vec_t<T, N> operator*(T s, vec_t<T, N> a) { return a *= s; }

template <class T, unsigned N>
inline vec_t<T, N> operator/(vec_t<T, N> a, T s) { return a /= s; }

// Exact comparison of every component.
template <class T, unsigned N>
inline bool operator==(const vec_t<T, N>& a, const vec_t<T, N>& b)
{
    for (unsigned i = 0; i < N; ++i)
        if (!(a[i] == b[i])) return false;
    return true;
}

// Component-wise product.
template <class T, unsigned N>
inline vec_t<T, N> mul(vec_t<T, N> a, const vec_t<T, N>& b)
{
    for (unsigned i = 0; i < N; ++i) a[i] *= b[i];
    return a;
}

template <class T, unsigned N>
inline T dot(const vec_t<T, N>& a, const vec_t<T, N>& b)
{
    T sum = 0;
    for (unsigned i = 0; i < N; ++i) sum += a[i] * b[i];
    return sum;
}

template <class T>
inline vec_t<T, 3> cross(const vec_t<T, 3>& a, const vec_t<T, 3>& b)
{
    return vec_t<T, 3>(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

template <class T, unsigned N>
inline T length_squared(const vec_t<T, N>& v) { return dot(v, v); }

template <class T, unsigned N>
inline T length(const vec_t<T, N>& v) { return std::sqrt(dot(v, v)); }

// Divides v by its length and answers true; a vector of length 0 (or one whose length is
// not a finite number) is left unchanged and the answer is false, so no NaN comes out.
template <class T, unsigned N>
inline bool normalize(vec_t<T, N>* v)
{
    const T len = length(*v);
    if (!(len > 0) || !std::isfinite(len)) return false;
    *v *= T(1) / len;
    return true;
}

// v divided by its length; a zero vector comes back unchanged.
template <class T, unsigned N>
inline vec_t<T, N> normalized(vec_t<T, N> v)
{
    normalize(&v);
    return v;
}

}  // namespace zelvo
