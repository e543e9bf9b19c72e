// What a road places beside itself whenever its surface is built.
//
// Besides the signs placed in the editor, a road generates two kinds of signs each time
// its road surface is built: roadside models along each side that names a model, every
// model distance from the middle of the road outwards, and automatic signs: a speed sign
// at each end of a road that enters or leaves a city area, and a few signs drawn at random
// (the same on every build) along a city road. These functions choose them; the generation
// that runs after a surface build makes a sign unit of each description, builds it on the
// road's curve with the description's look and keeps it until the surface goes.
//
// Every description is appended to the caller's array in the order the generation keeps
// the signs. The road's look, the random-sign list and the road names come from the
// current world's data (road_world_data).
#pragma once

#include <cstdint>

#include "zxcore/collections/arrays/arrays_dyn.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class road_item_u;

// The speed sign models: outside and inside cities, and for roads whose name begins with C.
inline constexpr uint32_t ROAD_SPEED_SIGN_MODEL = 40;
inline constexpr uint32_t ROAD_SPEED_SIGN_MODEL_C = 41;
// How far beyond the road's edge (half width + median half width) automatic signs stand, m.
inline constexpr float ROAD_AUTO_SIGN_MARGIN = 1.8f;
// The most roadside models one side places; a longer walk is cut there and reported.
inline constexpr unsigned ROAD_MAX_SIDE_MODELS = 4096;

// One sign to make: a sign unit with these fields, built with this look.
struct roadside_sign_t {
    uint32_t model_index;  // index of the world data's sign models
    float side_offset;     // metres from the curve; positive to the right
    float position;        // curve parameter: 0 at node 0, 1 at node 1
    float height;          // metres added to the curve point
    uint32_t look;         // look of the sign model
};

// The roadside models of the right side, then of the left: per side that names a model, a
// backward walk from the middle (or, with the side's "Shift models", half a model distance
// before it) towards node 0 while above 0 m, then a forward walk from one model distance
// (half a distance) past the middle while below the length. Model distances below 10 cm
// count as 100 cm, as the dialog stores them; a road without a positive length places
// none. Look 0.
void road_side_models(const road_item_u& road, array_dyn_t<roadside_sign_t>* out);
// The speed signs, then the random signs; none on a road with the tunnel railing on either
// side.
void road_auto_signs(const road_item_u& road, array_dyn_t<roadside_sign_t>* out);
// Two speed signs when exactly one of the two nodes lies inside a city area and the road
// lacks "No speed signs": at position 0 on the left and at position 1 on the right, at
// half width + median half width + 1.8 m from the curve. Model 41 when node 0's road name
// begins with 'C' (a name index outside the world's road names counts as another name),
// else 40; the look by the sign's node and the road look's lane count. None without the
// road's look.
void road_speed_signs(const road_item_u& road, array_dyn_t<roadside_sign_t>* out);
// 3 to 5 signs drawn from the world's random-sign list on a "City road" without "No random
// sign", when neither sidewalk size is 0 m and each side's sidewalk, read as a signed
// number, is at most 9 and not 7. The draws are seeded by the road's save index, so one
// road gets the same signs on every build. None without the road's look or with an empty
// list. Look 0.
void road_random_signs(const road_item_u& road, array_dyn_t<roadside_sign_t>* out);

}  // namespace zelvo

#pragma GCC visibility pop
