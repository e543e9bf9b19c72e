/*
 * Fills 4x4 matrices for orthographic and perspective views, and their inverses. Each builder
 * first has its arguments checked by ortho_valid or frustum_extents, which log and return false,
 * and then falls back to the identity. The offsets in elements 3, 7 and 11 show the layout: rows
 * lie one after another and multiply column vectors. A builder and its inverse must change
 * together, since both derive from the same extents.
 */
#include "zxcore/geometry/projection.h"

#include <cmath>

#include "zxcore/log/message.h"
#include "zxcore/math/matrix_kernels.h"

namespace zelvo {

namespace {

constexpr float DEG_TO_RAD = 0.017453292f;

void set_zero(mat4_t* m)
{
    for (float& e : m->m) e = 0.0f;
}

bool ortho_valid(const char* caller, const rect_t& r, float near, float far)
{
    // Only equality is refused, as it would divide by zero; a flipped rectangle or near > far
    // passes and mirrors that axis.
    if (r.right != r.left && r.top != r.bottom && near != far) return true;
    error("[math] %s: empty volume (left %g, right %g, top %g, bottom %g, near %g, far %g)", caller, r.left,
          r.right, r.top, r.bottom, near, far);
    return false;
}

// The half-extents of the near rectangle of a perspective: tan(fov/2)·near along the
// larger side of r, scaled by the aspect along the other. False for no volume.
bool frustum_extents(const char* caller, const rect_t& r, float near, float far, float fov, float* half_w,
                     float* half_h)
{
    const float w = std::fabs(r.left - r.right), h = std::fabs(r.bottom - r.top);
    const float t = std::tan(fov * 0.5f * DEG_TO_RAD) * near;
    // The range of fov needs its own test because the tangent repeats: 400 degrees would give
    // tan(200°), about 0.36, and pass as positive.
    const bool opening = fov > 0.0f && fov < 180.0f && t > 0.0f && std::isfinite(t);
    if (!opening || !(near > 0.0f) || near == far || !(w > 0.0f) || !(h > 0.0f)) {
        error("[math] %s: empty volume (width %g, height %g, near %g, far %g, fov %g)", caller, w, h, near, far,
              fov);
        return false;
    }
    // With a 1600 by 900 rectangle, fov 90 and near 1, t is 1, half_w 1 and half_h 900/1600 =
    // 0.5625. A square takes the other branch and gets t both ways.
    if (w > h) {
        *half_w = t;
        *half_h = h / w * t;
    } else {
        *half_h = t;
        *half_w = w / h * t;
    }
    return true;
}

}  // namespace

void r_ortho_projection_matrix(mat4_t* m, const rect_t& r, float near, float far)
{
    if (!ortho_valid("r_ortho_projection_matrix", r, near, far)) {
        matrix_set_identity(m);
        return;
    }
    // The assignments below write only some of the elements, so whatever the caller's matrix held
    // must be cleared first.
    set_zero(m);
    m->m[0] = 2.0f / (r.right - r.left);
    m->m[3] = -(r.left + r.right) / (r.right - r.left);
    m->m[5] = 2.0f / (r.top - r.bottom);
    m->m[7] = -(r.top + r.bottom) / (r.top - r.bottom);
    m->m[10] = 2.0f / (near - far);
    m->m[11] = -(near + far) / (far - near);
    m->m[15] = 1.0f;
}

void r_ortho_projection_inverse_matrix(mat4_t* m, const rect_t& r, float near, float far)
{
    if (!ortho_valid("r_ortho_projection_inverse_matrix", r, near, far)) {
        matrix_set_identity(m);
        return;
    }
    set_zero(m);
    m->m[0] = (r.right - r.left) * 0.5f;
    m->m[3] = (r.left + r.right) * 0.5f;
    m->m[5] = (r.top - r.bottom) * 0.5f;
    m->m[7] = (r.top + r.bottom) * 0.5f;
    m->m[10] = (near - far) * 0.5f;
    m->m[11] = -(near + far) * 0.5f;
    m->m[15] = 1.0f;
}

void r_frustum_projection_matrix(mat4_t* m, const rect_t& rect, float near, float far, float fov)
{
    float hw, hh;
    if (!frustum_extents("r_frustum_projection_matrix", rect, near, far, fov, &hw, &hh)) {
        matrix_set_identity(m);
        return;
    }
    const float l = -hw, r = hw, b = -hh, t = hh;
    set_zero(m);
    m->m[0] = 2.0f * near / (r - l);
    m->m[2] = (r + l) / (r - l);
    m->m[5] = 2.0f * near / (t - b);
    m->m[6] = (t + b) / (t - b);
    // For near 1 and far 3 these are -2 and -3. Depth -1 gives z = 2 - 3 = -1 with w = 1, and
    // depth -3 gives z = 6 - 3 = 3 with w = 3, so dividing by w yields -1 and +1.
    m->m[10] = (near + far) / (near - far);
    m->m[11] = 2.0f * near * far / (near - far);
    m->m[14] = -1.0f;
}

void r_frustum_projection_inverse_matrix(mat4_t* m, const rect_t& rect, float near, float far, float fov)
{
    float hw, hh;
    if (!frustum_extents("r_frustum_projection_inverse_matrix", rect, near, far, fov, &hw, &hh)) {
        matrix_set_identity(m);
        return;
    }
    const float l = -hw, r = hw, b = -hh, t = hh;
    set_zero(m);
    m->m[0] = (r - l) / (2.0f * near);
    m->m[3] = (r + l) / (2.0f * near);
    m->m[5] = (t - b) / (2.0f * near);
    m->m[7] = (t + b) / (2.0f * near);
    m->m[11] = -1.0f;
    // The result needs a division by its w. For near 1 and far 3, the point (0, 0, 1, 1) gives z =
    // -1 and w = -1/3 + 2/3 = 1/3, hence depth -3.
    m->m[14] = (near - far) / (2.0f * near * far);
    m->m[15] = (near + far) / (2.0f * near * far);
}

}  // namespace zelvo
