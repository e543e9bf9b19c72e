/*
 * Keeps a hull as five intervals, one per axis: points and other hulls widen them, a box sets them
 * outright, and read and write pass them through a file as raw floats. Extending only ever widens,
 * so a hull that is used again needs clear first.
 */
#include "game/render/kdop/kdop.h"

#include <algorithm>

#include "zxcore/files/file.h"

namespace zelvo {

namespace {

void project(const vec3_t& p, float out[KDOP_AXES])
{
    out[0] = p.x;
    out[1] = p.y;
    out[2] = p.z;
    out[3] = (p.x + p.z) * 0.5f;
    out[4] = (p.x - p.z) * 0.5f;
}

}  // namespace

void kdop_t::clear()
{
    for (unsigned i = 0; i < KDOP_AXES; ++i) {
        // Minimum above maximum, so the first extend replaces both with the point's own
        // projection.
        min[i] = KDOP_EMPTY;
        max[i] = -KDOP_EMPTY;
    }
}

void kdop_t::extend(const vec3_t& point)
{
    float p[KDOP_AXES];
    project(point, p);
    for (unsigned i = 0; i < KDOP_AXES; ++i) {
        min[i] = std::min(min[i], p[i]);
        max[i] = std::max(max[i], p[i]);
    }
}

void kdop_t::extend(const kdop_t& other)
{
    for (unsigned i = 0; i < KDOP_AXES; ++i) {
        min[i] = std::min(min[i], other.min[i]);
        max[i] = std::max(max[i], other.max[i]);
    }
}

void kdop_t::set_box(const vec3_t& lo, const vec3_t& hi)
{
    for (unsigned i = 0; i < 3; ++i) {
        min[i] = lo[i];
        max[i] = hi[i];
    }
    min[3] = (lo.x + lo.z) * 0.5f;
    max[3] = (hi.x + hi.z) * 0.5f;
    // x - z is least at the smallest x and the largest z, so the z bounds swap: a box from (0, 0,
    // 0) to (2, 2, 4) gives -2 to 1.
    min[4] = (lo.x - hi.z) * 0.5f;
    max[4] = (hi.x - lo.z) * 0.5f;
}

bool kdop_t::read(file_t* file)
{
    float* planes[2] = {min, max};
    for (float* side : planes) {
        for (unsigned i = 0; i < KDOP_AXES; ++i) {
            if (!file->read(&side[i], 4)) {
                side[i] = 0.0f;
                return false;
            }
        }
    }
    return true;
}

bool kdop_t::write(file_t* file) const
{
    const float* planes[2] = {min, max};
    for (const float* side : planes) {
        for (unsigned i = 0; i < KDOP_AXES; ++i) {
            if (!file->write(&side[i], 4)) return false;
        }
    }
    return true;
}

}  // namespace zelvo
