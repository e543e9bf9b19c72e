// Whether two triangles in space intersect.
//
// The test rejects early when one triangle lies strictly on one side of the other's
// plane, and otherwise compares the two intervals that the triangles cut out of the line
// where their planes meet. Signed distances below 1e-6 in absolute value count as 0, so
// triangles that touch count as intersecting. Coplanar triangles are compared in the
// projection that drops the largest component of the plane normal: by the nine edge
// pairs and by one corner of each inside the other.
#pragma once

#include "zxcore/math/vec.h"

namespace zelvo {

// True when the triangle a0 a1 a2 and the triangle b0 b1 b2 share a point.
bool triangle_triangle_intersection(const vec3_t& a0, const vec3_t& a1, const vec3_t& a2, const vec3_t& b0,
                                    const vec3_t& b1, const vec3_t& b2);

}  // namespace zelvo
