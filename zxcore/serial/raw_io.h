// Math values in binary files.
//
// The binary formats of the system store vectors, matrices, quaternions, placements,
// planes, spheres and boxes as their floats one after the other: each a 32-bit IEEE
// single-precision value in little-endian byte order, with no header, padding or count.
// `file_trait_t<T>` reads and writes one value of T at the file's position. The floats are
// those of the value's fields in the order of its field list (units/unit_attr_fields.h),
// which the unit text files follow too:
//
//   type                      floats  order
//   vec_t<float, 2/3/4>       2/3/4   components in order
//   mat_sq_t<float, 2/3/4>    4/9/16  elements in storage order (row after row)
//   quat_t                    4       w, x, y, z
//   placement_t               7       position (3), rotation (4)
//   placement_scale_t         8       position (3), scale (1), rotation (4)
//   placement_nonuniform_t    10      position (3), scale (3), rotation (4)
//   plane_t                   4       normal (3), distance (1)
//   sphere_t                  4       centre (3), radius (1)
//   aabox_t                   6       minimum corner (3), maximum corner (3)
//
// A read stops at the first float whose 4 bytes cannot be read and returns false; that
// float is stored as 0 and the later ones are left as they were. A plane is normalised
// on reading (plane_normalize; a zero normal stays as stored) and stored only when all four floats were read; a box likewise only when all
// six were read. Every reader accepts a null output (the value is read and dropped). A
// write stops at the first failed write and returns false.
#pragma once

#include "zxcore/files/file.h"
#include "zxcore/geometry/aabox.h"
#include "zxcore/geometry/sphere.h"
#include "zxcore/math/mat_sq.h"
#include "zxcore/math/placement.h"
#include "zxcore/math/plane.h"
#include "zxcore/math/quat.h"
#include "zxcore/math/vec.h"

namespace zelvo {

// Reading and writing one value of T as raw floats; defined for the types listed above.
template <class T>
struct file_trait_t;

#define ZX_FILE_TRAIT(T)                               \
    template <>                                        \
    struct file_trait_t<T> {                           \
        static bool read(T* out, file_t& file);        \
        static bool write(const T& value, file_t& file); \
    }

ZX_FILE_TRAIT(vec2_t);
ZX_FILE_TRAIT(vec3_t);
ZX_FILE_TRAIT(vec4_t);
ZX_FILE_TRAIT(mat2_t);
ZX_FILE_TRAIT(mat3_t);
ZX_FILE_TRAIT(mat4_t);
ZX_FILE_TRAIT(quat_t);
ZX_FILE_TRAIT(placement_t);
ZX_FILE_TRAIT(placement_scale_t);
ZX_FILE_TRAIT(placement_nonuniform_t);
ZX_FILE_TRAIT(plane_t);
ZX_FILE_TRAIT(sphere_t);
ZX_FILE_TRAIT(aabox_t);

#undef ZX_FILE_TRAIT

}  // namespace zelvo
