// The fixed geometry that every map component shares.
//
// Besides its road batches a map draws four fixed shapes: the mini map's disc twice (the
// circle and, under it, the background), a square covering the mini map's view, and the
// world map's picture of the whole world. They read module-wide tables: the circle's 31
// positions (the centre, then 30 points on its rim) and 90 indices, the square's four
// positions, the indices of one quad, and the world picture's corners with their texture
// coordinates. The marker tables (circle and square) are rewritten around the centre of
// whichever map last moved in mini-map use; the rest never changes.
#pragma once

#include <cstdint>

#include "zxcore/math/vec.h"

namespace zelvo {
class r_proto_t;
class unit_base_t;
template <class T>
class array_t;
}  // namespace zelvo

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

inline constexpr unsigned MAP_CIRCLE_VERTICES = 31;
inline constexpr unsigned MAP_CIRCLE_INDICES = 90;

// The fixed shapes, each drawn through a proto of its own.
enum map_shape_t : unsigned {
    MAP_SHAPE_CIRCLE,      // the disc, 0xA0000000
    MAP_SHAPE_BACKGROUND,  // the same disc under it, 0xA0000000
    MAP_SHAPE_RECT,        // the square over the view, 0xFF00FF00
    MAP_SHAPE_WORLD,       // the world picture with its texture coordinates, 0xFFFFFFFF
    MAP_SHAPE_COUNT,
};

// Writes the circle's index table: triangle k is (0, k + 1, k + 2), the last (0, 30, 1).
void map_write_circle_indices();
// Moves the markers around centre for a camera zoom high: the rim at radius
// zoom × 540 / 900 and y -1, the square's corners at ±zoom × 1000 / 900 and y 1.
void map_update_marker_geometry(const vec3_t& centre, float zoom);

// A new proto of the shape with the material of path and the packet array; null, with an
// error, when no proto can be had (a material that cannot be had leaves it without one).
r_proto_t* map_shape_proto_create(map_shape_t shape, const char* material_path,
                                  array_t<unit_base_t*>* parameter_packets);

// The tables as they stand, for tests and the map overlay.
const vec3_t* map_circle_vertices();
const uint16_t* map_circle_indices();
const vec3_t* map_rect_vertices();

}  // namespace zelvo

#pragma GCC visibility pop
