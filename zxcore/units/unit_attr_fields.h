// The fields of each value type, listed once.
//
// Every format that stores a math value stores the same fields in the same order: the unit
// text files (one token a field), the raw value files (serial/raw_io.h: the floats of the
// fields one after the other) and the messages that quote a refused value. A field is a
// real, a tuple of 2, 3 or 4 reals, or a quaternion (w first). `for_each_field(value, f)`
// hands f the fields of one value in that order, each as pointers to its floats, and stops
// at the first field f answers false for. The readers, the writer and the messages are
// short templates over it, so they agree by construction, and a new value type is added
// here and nowhere else.
//
//   type                      fields
//   float                     real
//   vec_t<float, 2/3/4>       tuple of 2/3/4
//   quat_t                    quaternion (w; x, y, z)
//   mat_sq_t<float, 2/3/4>    its rows, tuples of 2/3/4, in storage order
//   placement_t               position (3), rotation
//   placement_scale_t         position (3), scale (real), rotation
//   placement_nonuniform_t    position (3), scale (3), rotation
//   plane_t                   normal (a, b, c), distance d (real)
//   sphere_t                  centre (3), radius (real)
//   aabox_t                   minimum corner (3), maximum corner (3)
//
// `fields_read(value)` finishes a value whose fields were all read: a plane is normalised
// (plane_normalize; a zero normal stays as it was read). `visit_attr_code(code, f)` calls
// f with `std::integral_constant<unsigned, element code>` of a unit attribute code (the
// single-value code of an array code), so that f is compiled once per element code and
// finds its member type as `unit_attr_element_t<code>`; a code
// outside the table calls f with UNIT_ATTR_END, whose element type is void.
#pragma once

#include <type_traits>
#include <utility>

#include "zxcore/geometry/aabox.h"
#include "zxcore/geometry/plane_equation.h"
#include "zxcore/geometry/sphere.h"
#include "zxcore/math/mat_sq.h"
#include "zxcore/math/placement.h"
#include "zxcore/math/plane.h"
#include "zxcore/math/quat.h"
#include "zxcore/math/vec.h"
#include "zxcore/units/unit_attr_storage.h"

namespace zelvo {

// How a field is written: its number of floats and its form in text.
enum unit_field_kind_t : unsigned {
    UNIT_FIELD_REAL = 1,  // one real
    UNIT_FIELD_VEC2 = 2,  // "(x, y)"
    UNIT_FIELD_VEC3 = 3,  // "(x, y, z)"
    UNIT_FIELD_VEC4 = 4,  // "(x, y, z, w)"
    UNIT_FIELD_QUAT = 5,  // "(w; x, y, z)"
};

// One field of a value: its kind and its floats in stored order.
struct unit_field_t {
    unit_field_kind_t kind;
    float* slots[4];

    // The number of floats of the field.
    constexpr unsigned count() const { return kind == UNIT_FIELD_QUAT ? 4u : unsigned(kind); }
};

template <class F>
bool for_each_field(float& v, F&& f)
{
    return f(unit_field_t{UNIT_FIELD_REAL, {&v}});
}
template <class F>
bool for_each_field(vec2_t& v, F&& f)
{
    return f(unit_field_t{UNIT_FIELD_VEC2, {&v.x, &v.y}});
}
template <class F>
bool for_each_field(vec3_t& v, F&& f)
{
    return f(unit_field_t{UNIT_FIELD_VEC3, {&v.x, &v.y, &v.z}});
}
template <class F>
bool for_each_field(vec4_t& v, F&& f)
{
    return f(unit_field_t{UNIT_FIELD_VEC4, {&v.x, &v.y, &v.z, &v.w}});
}
template <class F>
bool for_each_field(quat_t& q, F&& f)
{
    return f(unit_field_t{UNIT_FIELD_QUAT, {&q.w, &q.x, &q.y, &q.z}});
}
template <unsigned N, class F>
bool for_each_field(mat_sq_t<float, N>& m, F&& f)
{
    for (unsigned row = 0; row < N; ++row) {
        unit_field_t field{static_cast<unit_field_kind_t>(N), {}};
        for (unsigned i = 0; i < N; ++i) field.slots[i] = &m.m[row * N + i];
        if (!f(field)) return false;
    }
    return true;
}
template <class F>
bool for_each_field(placement_t& p, F&& f)
{
    return for_each_field(p.position, f) && for_each_field(p.rotation, f);
}
template <class F>
bool for_each_field(placement_scale_t& p, F&& f)
{
    return for_each_field(p.position, f) && for_each_field(p.scale, f) && for_each_field(p.rotation, f);
}
template <class F>
bool for_each_field(placement_nonuniform_t& p, F&& f)
{
    return for_each_field(p.position, f) && for_each_field(p.scale, f) && for_each_field(p.rotation, f);
}
template <class F>
bool for_each_field(plane_t& p, F&& f)
{
    return f(unit_field_t{UNIT_FIELD_VEC3, {&p.a, &p.b, &p.c}}) && for_each_field(p.d, f);
}
template <class F>
bool for_each_field(sphere_t& s, F&& f)
{
    return for_each_field(s.center, f) && for_each_field(s.radius, f);
}
template <class F>
bool for_each_field(aabox_t& b, F&& f)
{
    return for_each_field(b.min, f) && for_each_field(b.max, f);
}

// A visitor that only lets unit_has_fields ask whether T has fields.
struct unit_field_probe_t {
    bool operator()(const unit_field_t&) const { return true; }
};

// Whether T is a value type with a field list (false for void: the requirement names T&
// inside an expression, where every compiler takes a void T as unsatisfied).
template <class T>
inline constexpr bool unit_has_fields = requires { for_each_field(std::declval<T&>(), unit_field_probe_t{}); };

// The number of fields of a T.
template <class T>
unsigned unit_field_count()
{
    T value{};
    unsigned count = 0;
    for_each_field(value, [&](const unit_field_t&) { return ++count != 0; });
    return count;
}

// Finishes a value whose fields were all read.
template <class T>
void fields_read(T&)
{
}
inline void fields_read(plane_t& p)
{
    vec4_t normalised;
    plane_normalize(&normalised, vec4_t(p.a, p.b, p.c, p.d));
    p = plane_t(normalised.x, normalised.y, normalised.z, normalised.w);
}

// The member type of one element of an attribute code's values; void for UNIT_ATTR_END.
template <unsigned code>
struct unit_attr_element_type_t {
    typedef typename unit_attr_element_storage_t<code>::type type;
};
template <>
struct unit_attr_element_type_t<UNIT_ATTR_END> {
    typedef void type;
};
template <unsigned code>
using unit_attr_element_t = typename unit_attr_element_type_t<code>::type;

template <class F>
decltype(auto) visit_attr_code(unsigned code, F&& f)
{
#define ZX_VISIT_CODE(c) \
    case c: \
        return f(std::integral_constant<unsigned, c>{})
    switch (unit_attr_code_element(code)) {
        ZX_VISIT_CODE(UNIT_ATTR_TEXT);
        ZX_VISIT_CODE(UNIT_ATTR_TOKEN);
        ZX_VISIT_CODE(UNIT_ATTR_REAL);
        ZX_VISIT_CODE(UNIT_ATTR_VEC2);
        ZX_VISIT_CODE(UNIT_ATTR_VEC3);
        ZX_VISIT_CODE(UNIT_ATTR_VEC4);
        ZX_VISIT_CODE(UNIT_ATTR_MAT4);
        ZX_VISIT_CODE(UNIT_ATTR_QUAT);
        ZX_VISIT_CODE(UNIT_ATTR_PLACEMENT);
        ZX_VISIT_CODE(UNIT_ATTR_PLACEMENT_SCALE);
        ZX_VISIT_CODE(UNIT_ATTR_PLACEMENT_NONUNIFORM);
        ZX_VISIT_CODE(UNIT_ATTR_PLANE);
        ZX_VISIT_CODE(UNIT_ATTR_SPHERE);
        ZX_VISIT_CODE(UNIT_ATTR_AABOX);
        ZX_VISIT_CODE(UNIT_ATTR_INT);
        ZX_VISIT_CODE(UNIT_ATTR_UINT);
        ZX_VISIT_CODE(UNIT_ATTR_INT32);
        ZX_VISIT_CODE(UNIT_ATTR_UINT32);
        ZX_VISIT_CODE(UNIT_ATTR_INT64);
        ZX_VISIT_CODE(UNIT_ATTR_UINT64);
        ZX_VISIT_CODE(UNIT_ATTR_UINT_NO_RANGE);
        ZX_VISIT_CODE(UNIT_ATTR_BOOL);
        ZX_VISIT_CODE(UNIT_ATTR_ENUM);
        ZX_VISIT_CODE(UNIT_ATTR_OWNED_UNIT);
        ZX_VISIT_CODE(UNIT_ATTR_LINKED_UNIT);
        ZX_VISIT_CODE(UNIT_ATTR_RESOURCE_TIE);
    default:
        return f(std::integral_constant<unsigned, UNIT_ATTR_END>{});
    }
#undef ZX_VISIT_CODE
}

}  // namespace zelvo
