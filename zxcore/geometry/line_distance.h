// Vector projections, and distances of a point to the line through a and b and to the
// segment from a to b.
//
// t is the parameter of the foot point q = a + t·(b - a) of p on the line. A line whose
// two points coincide (a = b) has no direction: its foot point is a and t is 0, so every
// distance below becomes the distance to a.
#pragma once

#include "zxcore/math/vec.h"

namespace zelvo {

// out = n·(n·v) with n = onto normalised; (0, 0, 0) when onto is zero.
void project_vector2vector(const vec3_t& onto, const vec3_t& v, vec3_t* out);
// The part of v perpendicular to a: out = v when v is zero, (0, 0, 0) when a × v is zero
// (v along a, or a zero), otherwise u·(u·v) with u = ((a × v) × a) normalised.
void project_vector(const vec3_t& a, const vec3_t& v, vec3_t* out);

// t = ((p - a)·(b - a))/|b - a|², out = a + t·(b - a); returns t.
float project_point_on_line(const vec3_t& a, const vec3_t& b, const vec3_t& p, vec3_t* out);
// The same foot point, computed along the normalised direction.
void get_edge_point(const vec3_t& a, const vec3_t& b, const vec3_t& p, vec3_t* out);
// |p - a|² - ((b - a)·(p - a))²/|b - a|², the squared distance of p to the line, never
// below 0; get_edge_dist is its square root (sqrt_acc).
float get_edge_squaredist(const vec3_t& a, const vec3_t& b, const vec3_t& p);
float get_edge_dist(const vec3_t& a, const vec3_t& b, const vec3_t& p);
// get_edge_point into out; returns |out - p|².
float get_line_point_squaredist(const vec3_t& a, const vec3_t& b, const vec3_t& p, vec3_t* out);
// |q - p|² for the foot point q of project_point_on_line, written to out when not null;
// point_line_distance is its square root.
float point_line_distance_squared(const vec3_t& a, const vec3_t& b, const vec3_t& p, vec3_t* out = nullptr);
float point_line_distance(const vec3_t& a, const vec3_t& b, const vec3_t& p, vec3_t* out = nullptr);
// The squared distance of p to the nearest point of the segment (a for t < 0, the foot
// point for t ≤ 1, b beyond), written to out when not null; point_segment_distance is
// its square root.
float point_segment_distance_squared(const vec3_t& a, const vec3_t& b, const vec3_t& p, vec3_t* out = nullptr);
float point_segment_distance(const vec3_t& a, const vec3_t& b, const vec3_t& p, vec3_t* out = nullptr);

}  // namespace zelvo
