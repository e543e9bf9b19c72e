#include "zxcore/signal/curves.h"

#include <cmath>

namespace zelvo {

namespace {

typedef vec_t<float, 3> v3_t;

// Writes the unit direction of the derivative sum of w[i] * c[i]. Coincident control
// points make the derivative vanish; what is left of it is then rounding noise, below a
// millionth of the size of the terms, and the tangent is the zero vector.
void write_tangent(const float w[4], const v3_t* const c[4], v3_t* tangent)
{
    v3_t derivative;
    float magnitude = 0;
    for (unsigned i = 0; i < 4; ++i) {
        derivative += w[i] * *c[i];
        magnitude += std::fabs(w[i]) * length(*c[i]);
    }
    const float len = length(derivative);
    *tangent = len > 1e-6f * magnitude && len > 0 ? derivative * (1.0f / len) : v3_t();
}

}  // namespace

void cr_curve(const vec_t<float, 3>& q0, const vec_t<float, 3>& q1, const vec_t<float, 3>& q2,
              const vec_t<float, 3>& q3, float t, vec_t<float, 3>* point, vec_t<float, 3>* tangent)
{
    const float t2 = t * t;
    const float t3 = t2 * t;
    *point = 0.5f * ((-t3 + 2.0f * t2 - t) * q0 + (3.0f * t3 - 5.0f * t2 + 2.0f) * q1 +
                     (-3.0f * t3 + 4.0f * t2 + t) * q2 + (t3 - t2) * q3);
    if (!tangent) return;
    const float w[4] = {0.5f * (-3.0f * t2 + 4.0f * t - 1.0f), 0.5f * (9.0f * t2 - 10.0f * t),
                        0.5f * (-9.0f * t2 + 8.0f * t + 1.0f), 0.5f * (3.0f * t2 - 2.0f * t)};
    const v3_t* const c[4] = {&q0, &q1, &q2, &q3};
    write_tangent(w, c, tangent);
}

void smooth_curve(const vec_t<float, 3>& a, const vec_t<float, 3>& handle_a, const vec_t<float, 3>& b,
                  const vec_t<float, 3>& handle_b, float t, vec_t<float, 3>* point, vec_t<float, 3>* tangent)
{
    const vec_t<float, 3> c1 = a + handle_a;
    const vec_t<float, 3> c2 = b - handle_b;
    const float s = 1.0f - t;
    *point = (s * s * s) * a + (3.0f * s * s * t) * c1 + (3.0f * s * t * t) * c2 + (t * t * t) * b;
    if (!tangent) return;
    const float w[4] = {-3.0f * s * s, 9.0f * t * t - 12.0f * t + 3.0f, 6.0f * t - 9.0f * t * t, 3.0f * t * t};
    const v3_t* const c[4] = {&a, &c1, &c2, &b};
    write_tangent(w, c, tangent);
}

}  // namespace zelvo
