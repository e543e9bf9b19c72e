// Cubic curve segments through 3D points.
//
// cr_curve is the Catmull-Rom segment between the middle two of four points; smooth_curve
// is the cubic Bezier segment from one end point to another that leaves the first along
// its handle and arrives at the second along the other's handle, as the road network
// builds its lanes. Both write the point at the parameter t (0 at the start, 1 at the end)
// and, when asked, the unit tangent there.
#pragma once

#include "zxcore/math/vec.h"

namespace zelvo {

// The point at t of the Catmull-Rom segment from q1 (t = 0) to q2 (t = 1), q0 and q3 being
// the neighbours before and after. tangent (may be null) receives the unit direction of
// the derivative, or the zero vector where the derivative is zero.
void cr_curve(const vec_t<float, 3>& q0, const vec_t<float, 3>& q1, const vec_t<float, 3>& q2,
              const vec_t<float, 3>& q3, float t, vec_t<float, 3>* point, vec_t<float, 3>* tangent);

// The point at t of the Bezier segment with the control points a, a + handle_a,
// b - handle_b and b: from a (t = 0) to b (t = 1), leaving a along handle_a and arriving at
// b along handle_b. tangent (may be null) as for cr_curve.
void smooth_curve(const vec_t<float, 3>& a, const vec_t<float, 3>& handle_a, const vec_t<float, 3>& b,
                  const vec_t<float, 3>& handle_b, float t, vec_t<float, 3>* point, vec_t<float, 3>* tangent);

}  // namespace zelvo
