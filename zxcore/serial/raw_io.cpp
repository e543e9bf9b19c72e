#include "zxcore/serial/raw_io.h"

#include <cstring>

#include "zxcore/geometry/plane_equation.h"

namespace zelvo {

namespace {

constexpr unsigned MAX_FLOATS = 16;

// Reads one little-endian float into *out; 0 and false when its bytes cannot be read.
bool read_float(float* out, file_t& file)
{
    unsigned char bytes[4];
    if (!file.read(bytes, 4)) {
        *out = 0.0f;
        return false;
    }
    const uint32_t bits = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                          uint32_t(bytes[3]) << 24;
    std::memcpy(out, &bits, 4);
    return true;
}

bool write_float(float value, file_t& file)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    const unsigned char bytes[4] = {static_cast<unsigned char>(bits), static_cast<unsigned char>(bits >> 8),
                                    static_cast<unsigned char>(bits >> 16),
                                    static_cast<unsigned char>(bits >> 24)};
    return file.write(bytes, 4);
}

// Reads the floats into the slots in order, stopping at the first that fails.
bool read_slots(float* const* slots, unsigned n, file_t& file)
{
    for (unsigned i = 0; i < n; ++i)
        if (!read_float(slots[i], file)) return false;
    return true;
}

bool write_values(const float* values, unsigned n, file_t& file)
{
    for (unsigned i = 0; i < n; ++i)
        if (!write_float(values[i], file)) return false;
    return true;
}

// The floats of a value in file order, as pointers into it.
void slots_of(vec2_t& v, float** s) { s[0] = &v.x; s[1] = &v.y; }
void slots_of(vec3_t& v, float** s) { s[0] = &v.x; s[1] = &v.y; s[2] = &v.z; }
void slots_of(vec4_t& v, float** s) { s[0] = &v.x; s[1] = &v.y; s[2] = &v.z; s[3] = &v.w; }
void slots_of(quat_t& q, float** s) { s[0] = &q.w; s[1] = &q.x; s[2] = &q.y; s[3] = &q.z; }
template <unsigned N>
void slots_of(mat_sq_t<float, N>& m, float** s)
{
    for (unsigned i = 0; i < N * N; ++i) s[i] = &m.m[i];
}
void slots_of(placement_t& p, float** s)
{
    slots_of(p.position, s);
    slots_of(p.rotation, s + 3);
}
void slots_of(placement_scale_t& p, float** s)
{
    slots_of(p.position, s);
    s[3] = &p.scale;
    slots_of(p.rotation, s + 4);
}
void slots_of(sphere_t& v, float** s)
{
    slots_of(v.center, s);
    s[3] = &v.radius;
}
void slots_of(aabox_t& b, float** s)
{
    slots_of(b.min, s);
    slots_of(b.max, s + 3);
}
void slots_of(placement_nonuniform_t& p, float** s)
{
    slots_of(p.position, s);
    slots_of(p.scale, s + 3);
    slots_of(p.rotation, s + 6);
}

template <class T>
constexpr unsigned float_count()
{
    static_assert(sizeof(T) % sizeof(float) == 0 && sizeof(T) / sizeof(float) <= MAX_FLOATS);
    return sizeof(T) / sizeof(float);
}

// A value made of nothing but its floats, read in the order slots_of gives. Into a
// scratch value when out is null.
template <class T>
bool read_value(T* out, file_t& file)
{
    T scratch;
    T& value = out ? *out : scratch;
    float* slots[MAX_FLOATS];
    slots_of(value, slots);
    return read_slots(slots, float_count<T>(), file);
}

template <class T>
bool write_value(const T& value, file_t& file)
{
    T copy = value;
    float* slots[MAX_FLOATS];
    slots_of(copy, slots);
    float values[MAX_FLOATS];
    for (unsigned i = 0; i < float_count<T>(); ++i) values[i] = *slots[i];
    return write_values(values, float_count<T>(), file);
}

}  // namespace

#define ZX_FILE_TRAIT_FIELDS(T)                                                        \
    bool file_trait_t<T>::read(T* out, file_t& file) { return read_value(out, file); } \
    bool file_trait_t<T>::write(const T& value, file_t& file) { return write_value(value, file); }

ZX_FILE_TRAIT_FIELDS(vec2_t)
ZX_FILE_TRAIT_FIELDS(vec3_t)
ZX_FILE_TRAIT_FIELDS(vec4_t)
ZX_FILE_TRAIT_FIELDS(mat2_t)
ZX_FILE_TRAIT_FIELDS(mat3_t)
ZX_FILE_TRAIT_FIELDS(mat4_t)
ZX_FILE_TRAIT_FIELDS(quat_t)
ZX_FILE_TRAIT_FIELDS(placement_t)
ZX_FILE_TRAIT_FIELDS(placement_scale_t)
ZX_FILE_TRAIT_FIELDS(placement_nonuniform_t)
ZX_FILE_TRAIT_FIELDS(sphere_t)

#undef ZX_FILE_TRAIT_FIELDS

bool file_trait_t<plane_t>::read(plane_t* out, file_t& file)
{
    vec4_t v;
    float* slots[4] = {&v.x, &v.y, &v.z, &v.w};
    if (!read_slots(slots, 4, file)) return false;
    vec4_t unit;
    plane_normalize(&unit, v);
    if (out) *out = plane_t(unit.x, unit.y, unit.z, unit.w);
    return true;
}

bool file_trait_t<plane_t>::write(const plane_t& value, file_t& file)
{
    const float values[4] = {value.a, value.b, value.c, value.d};
    return write_values(values, 4, file);
}

bool file_trait_t<aabox_t>::read(aabox_t* out, file_t& file)
{
    aabox_t box;
    if (!read_value(&box, file)) return false;
    if (out) *out = box;
    return true;
}

bool file_trait_t<aabox_t>::write(const aabox_t& value, file_t& file)
{
    return write_value(value, file);
}

}  // namespace zelvo
