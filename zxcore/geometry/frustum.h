// The view frustum: the camera's view volume for culling points, boxes and spheres.
//
// The frustum is given by its field of view (horizontal, degrees), aspect ratio (height
// over width), near and far plane distances; at distance 1 the view extends tan(fov/2)
// to each side and aspect·tan(fov/2) up and down. Its six planes point inwards (a point
// inside has a non-negative signed distance to all six) and come in the order left,
// right, top, bottom, near, far. The view-space planes follow the parameters (recomputed
// at the next update after a change); update places them in the world for a camera
// position and rotation, and the tests use the world planes.
#pragma once

#include "zxcore/geometry/aabox.h"
#include "zxcore/geometry/sphere.h"
#include "zxcore/math/plane.h"
#include "zxcore/math/quat.h"
#include "zxcore/math/vec.h"

namespace zelvo {

// A camera's view volume; value type, owned by the camera that updates it.
class frustum_t {
public:
    enum { PLANE_COUNT = 6 };

    // fov 90, aspect 1, near 1, far 1000.
    frustum_t();
    frustum_t(float fov, float aspect, float near, float far);

    float get_fov() const { return fov_; }
    float get_aspect_ratio() const { return aspect_; }
    float get_near_plane() const { return near_; }
    float get_far_plane() const { return far_; }
    // Each stores a value that differs from the current one and marks the view-space
    // planes for recomputation.
    void set_fov(float fov);
    void set_aspect_ratio(float aspect);
    void set_near_plane(float near);
    void set_far_plane(float far);
    bool is_dirty() const { return dirty_; }

    // Recomputes the view-space planes when a parameter changed, then places the world
    // planes for a camera at position with the given rotation (normalised planes).
    void update(const vec3_t& position, const quat_t& rotation);

    // The world plane i (0..5: left, right, top, bottom, near, far), (0, 1, 0, 0) before
    // the first update; the view-space plane i.
    const plane_t& get_plane(unsigned i) const { return world_[i]; }
    const plane_t& get_view_plane(unsigned i) const { return view_[i]; }

    // False as soon as p is behind a world plane; points on a plane are inside.
    bool contains(const vec3_t& p) const;
    // False as soon as the corner of b furthest along a plane's normal is behind it.
    // Boxes beyond a corner of the frustum, outside two planes but behind neither alone,
    // count as intersecting.
    bool intersects(const aabox_t& b) const;
    // False as soon as the centre is further than the radius behind a world plane.
    bool intersects(const sphere_t& s) const;

private:
    void compute_view_planes();

    float fov_;
    float aspect_;
    float near_;
    float far_;
    plane_t world_[PLANE_COUNT];
    plane_t view_[PLANE_COUNT];
    unsigned octant_[PLANE_COUNT];
    bool dirty_;
};

}  // namespace zelvo
