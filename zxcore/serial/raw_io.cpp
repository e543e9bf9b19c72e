#include "zxcore/serial/raw_io.h"

#include <cstring>
#include <type_traits>

#include "zxcore/units/unit_attr_fields.h"

namespace zelvo {

namespace {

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

// Reads the floats of the value's fields in order, stopping at the first that fails.
template <class T>
bool read_fields(T& value, file_t& file)
{
    return for_each_field(value, [&](const unit_field_t& field) {
        for (unsigned i = 0; i < field.count(); ++i)
            if (!read_float(field.slots[i], file)) return false;
        return true;
    });
}

template <class T>
bool write_fields(const T& value, file_t& file)
{
    T copy = value;
    return for_each_field(copy, [&](const unit_field_t& field) {
        for (unsigned i = 0; i < field.count(); ++i)
            if (!write_float(*field.slots[i], file)) return false;
        return true;
    });
}

// Planes and boxes are stored only when whole (a plane normalised); the other types take
// each float as it is read, into a scratch value when out is null.
template <class T>
constexpr bool is_stored_whole = std::is_same_v<T, plane_t> || std::is_same_v<T, aabox_t>;

template <class T>
bool read_value(T* out, file_t& file)
{
    if constexpr (is_stored_whole<T>) {
        T value;
        if (!read_fields(value, file)) return false;
        fields_read(value);
        if (out) *out = value;
        return true;
    } else {
        T scratch;
        return read_fields(out ? *out : scratch, file);
    }
}

}  // namespace

#define ZX_FILE_TRAIT_FIELDS(T)                                                        \
    bool file_trait_t<T>::read(T* out, file_t& file) { return read_value(out, file); } \
    bool file_trait_t<T>::write(const T& value, file_t& file) { return write_fields(value, file); }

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
ZX_FILE_TRAIT_FIELDS(plane_t)
ZX_FILE_TRAIT_FIELDS(sphere_t)
ZX_FILE_TRAIT_FIELDS(aabox_t)

#undef ZX_FILE_TRAIT_FIELDS

}  // namespace zelvo
