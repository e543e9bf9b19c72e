// What rain and snow share: the box in front of the camera that their particles fill, its
// step from one drawing to the next, their frame time and their vertex stream.
//
// The box's centre lies one unit before the camera, moved on along the view by the half
// extents (so the camera stands near the box's back). Each drawing moves the particles back
// by the camera's step, each axis clamped to twice the half extent, before they fall and
// wrap into the box.
#pragma once

#include <cstdint>

#include "game/render/support/vertex_streams.h"
#include "zxcore/math/mat_sq.h"
#include "zxcore/math/vec.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// What a rain's or snow's vertex packet reads (positions, one constant colour, texture
// coordinates, the vertex count). One rain and one snow are drawn at a time: the unit that
// queues its particles sets its stream's values then.
struct precipitation_stream_t {
    const vec3_t* positions = nullptr;
    const float* texcoords = nullptr;
    uint32_t colour[1] = {0xFFFFFFFFu};
    uint32_t vertex_count = 0;
};

// The fibre table of a precipitation_stream_t.
const r_fibre_table_t<16>* precipitation_stream_table();

// The centre of the box of half extents before the camera whose eye-to-world matrix is
// inverse.
vec3_t precipitation_box_centre(const mat4_t& inverse, const vec3_t& half_extents);
// previous - centre, each axis clamped to twice its half extent.
vec3_t precipitation_box_step(const vec3_t& previous, const vec3_t& centre, const vec3_t& half_extents);

}  // namespace zelvo

#pragma GCC visibility pop
