#include "zxcore/geometry/frustum.h"

#include <cmath>

#include "zxcore/geometry/plane_equation.h"
#include "zxcore/math/rotation.h"

namespace zelvo {

namespace {

constexpr float DEG_TO_RAD = 0.017453292f;

// (x, y, z)/len, or the zero plane when len is 0 (a side with no direction).
plane_t unit_side(float x, float y, float z, float len)
{
    if (!(len > 0.0f)) return plane_t(0, 0, 0, 0);
    return plane_t(x / len, y / len, z / len, 0);
}

}  // namespace

frustum_t::frustum_t() : frustum_t(90.0f, 1.0f, 1.0f, 1000.0f) {}

frustum_t::frustum_t(float fov, float aspect, float near, float far)
    : fov_(fov), aspect_(aspect), near_(near), far_(far), octant_{}, dirty_(false)
{
    for (plane_t& p : world_) p = plane_t(0, 1, 0, 0);
    compute_view_planes();
}

void frustum_t::set_fov(float fov)
{
    if (fov == fov_) return;
    fov_ = fov;
    dirty_ = true;
}

void frustum_t::set_aspect_ratio(float aspect)
{
    if (aspect == aspect_) return;
    aspect_ = aspect;
    dirty_ = true;
}

void frustum_t::set_near_plane(float near)
{
    if (near == near_) return;
    near_ = near;
    dirty_ = true;
}

void frustum_t::set_far_plane(float far)
{
    if (far == far_) return;
    far_ = far;
    dirty_ = true;
}

void frustum_t::compute_view_planes()
{
    // With c = 1/tan(h), h half the field of view: the side planes (±c, 0, -1)/sqrt(1 + c²)
    // and (0, ∓c, -a)/sqrt(c² + a²), written with cos h and sin h so that a field of view
    // of 0 or 180 degrees gives finite planes.
    const float h = fov_ * 0.5f * DEG_TO_RAD;
    const float ch = std::cos(h), sh = std::sin(h);
    const float side_len = std::sqrt(ch * ch + sh * sh);
    const float as = aspect_ * sh;
    const float vert_len = std::sqrt(ch * ch + as * as);
    view_[0] = unit_side(ch, 0, -sh, side_len);
    view_[1] = unit_side(-ch, 0, -sh, side_len);
    view_[2] = unit_side(0, -ch, -as, vert_len);
    view_[3] = unit_side(0, ch, -as, vert_len);
    view_[4] = plane_t(0, 0, -1, -near_);
    view_[5] = plane_t(0, 0, 1, far_);
    dirty_ = false;
}

void frustum_t::update(const vec3_t& position, const quat_t& rotation)
{
    if (dirty_) compute_view_planes();
    for (unsigned i = 0; i < PLANE_COUNT; ++i) {
        const vec3_t n = normal_rotate(view_[i].get_normal(), rotation);
        vec4_t plane;
        plane_normalize(&plane, vec4_t(n, view_[i].d - dot(n, position)));
        world_[i] = plane_t(plane.x, plane.y, plane.z, plane.w);
        octant_[i] = world_[i].get_normal_octant();
    }
}

bool frustum_t::contains(const vec3_t& p) const
{
    for (const plane_t& plane : world_)
        if (plane.get_signed_distance(p) < 0.0f) return false;
    return true;
}

bool frustum_t::intersects(const aabox_t& b) const
{
    for (unsigned i = 0; i < PLANE_COUNT; ++i)
        if (world_[i].get_signed_distance(b.get_corner(octant_[i])) < 0.0f) return false;
    return true;
}

bool frustum_t::intersects(const sphere_t& s) const
{
    for (const plane_t& plane : world_)
        if (plane.get_signed_distance(s.center) + s.radius < 0.0f) return false;
    return true;
}

}  // namespace zelvo
