// The road curve frame: how every road geometry stage walks along a road.
//
// A stage fills the frame from the road item and its look (init), then visits the rows
// 0..n (advance): the curve parameter grows by 1/n a row and is exactly 1 on row n; each
// row gives the curve's point P and unit tangent T, the sideways unit vector S (to the
// right, T x up), the normal N = S x T of every flat strip, the row's texture v and the
// surface heights of the two sides. While the road starts from a road of another look
// its median half width runs from that road's value to its own, and while the side
// heights differ they run likewise; on row n both are the road's own values exactly.
//
// The shoulder beside each half of the surface is 1 m wide; on a city road it is the 1 m
// kerb plus the sidewalk of the side's sidewalk size (8, 12, 2 m or none), whose texture
// repeats once per 4 m.
#pragma once

#include <cstdint>

#include "zxcore/math/vec.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class road_item_u;
struct road_look_t;

// The nominal row distances: 15 m, or 5 m with the half road step.
inline constexpr float ROAD_STEP_INVERSE = 0.06666667f;
inline constexpr float ROAD_HALF_STEP_INVERSE = 0.2f;

// The number of steps along the road: ceil(length / 15 m) from 7.5 m, or ceil(length / 5 m)
// from 2.5 m with the half road step; 0 for a shorter road, which builds nothing.
uint32_t road_surface_step_count(const road_item_u& road);

// Filled by init, moved by advance; a plain record of its stage.
struct road_curve_frame_t {
    vec3_t start_point = vec3_t(0, 0, 0);
    vec3_t end_point = vec3_t(0, 0, 0);
    vec3_t start_tangent = vec3_t(0, 0, 0);  // the start node's direction x length / 3
    vec3_t end_tangent = vec3_t(0, 0, 0);
    uint8_t wide_dividers = 0;
    uint8_t city = 0;
    uint8_t median_tapers = 0;
    uint8_t heights_taper = 0;
    float half_width = 0.0f;         // one surface half, m
    float median_half_width = 0.0f;  // centre line to a half's inner edge; the current value while tapering
    float median_target = 0.0f;      // the road's own median half width while tapering, else 0
    float centre_u = 0.0f;           // texture u at a half's inner edge
    float edge_u = 0.0f;             // texture u at a half's outer edge
    float median_step = 0.0f;        // median change a row while tapering
    float height_right = 0.0f;       // m above the curve; the current value while tapering
    float height_left = 0.0f;
    float height_step_right = 0.0f;
    float height_step_left = 0.0f;
    float outer_u_right = 0.0f;  // texture u at the right shoulder's outer edge
    float inner_u_left = 0.0f;   // at the left shoulder's inner edge (always 1)
    float inner_u_right = 0.0f;
    float outer_u_left = 0.0f;
    float shoulder_right = 0.0f;  // from the surface's outer edge to the shoulder's outer edge, m
    float shoulder_left = 0.0f;
    float v_per_row = 0.0f;       // texture v a row: 3, or 1 with the half road step

    // The current row, set by advance.
    float t = 0.0f;
    vec3_t point = vec3_t(0, 0, 0);
    vec3_t tangent = vec3_t(1, 0, 0);
    vec3_t side = vec3_t(0, 0, 1);    // S
    vec3_t normal = vec3_t(0, 1, 0);  // N
    float v = 0.0f;
    float y_right = 0.0f;  // P.y + height_right
    float y_left = 0.0f;

    // Fills the frame for steps (not 0) rows from the road and look (the road's own look).
    // The median tapers when the road has a median, its start node's backward edge is a
    // road of another road type whose look has a median; the heights taper when that
    // road's height offsets differ.
    void init(const road_item_u& road, const road_look_t& look, uint32_t steps);
    // Moves to row (0 first, then each next row in turn up to steps).
    void advance(uint32_t row, uint32_t steps, const road_item_u& road, const road_look_t& look);
    // The point at distance d to the right (P + S d at y_right) or to the left (P - S d at
    // y_left) of the current row.
    vec3_t right(float d) const;
    vec3_t left(float d) const;
};

}  // namespace zelvo

#pragma GCC visibility pop
