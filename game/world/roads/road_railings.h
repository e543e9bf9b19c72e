// The railings beside a road: pieces of the railing's model bent along the curve.
//
// A railing model holds, as parts named "start5m", "center5m", "end5m" (roads with the
// half road step) or "start15m", "center15m", "end15m" (all others), the visible pieces of
// one road step, and as "startcol5m" ... "endcol15m" the same for collision. A model vertex
// at x across, y up and z along lies at its along-fraction f of the step: f runs from 0 to
// 1 over the z range of "center5m" (the 5 m parts) or "center15m" (every other part), made
// once per railing model and shared by every road (the railing record's block).
//
// Sizing: a road of one step has no railing. Each step takes one piece: the start part on
// the first step and the end part on the last, unless the road before (after) carries the
// same railing with the same invert bit and offset on that side, and the centre part
// elsewhere. Placement: each row's point at the side's height plus the sideways vector
// times (the median half width + the railing offset, right; their negation, left) plus or
// minus x, raised by y, blended between the step's two rows by f. The model's +x points
// away from the road on both sides; the side's invert bit turns it toward the road. The
// mirrored form (+x on the right, -x on the left with invert) writes the visible triangles
// turned and the collision ones as stored, the other form the other way round.
//
// Visible pieces go to slots 6 (right) and 7 (left) with the material of the model's part
// 0, in packet set 2 when either side has the tunnel railing, else the default set; the
// collision pieces to slots 9 and 10, which have no proto.
//
// Faults, each reported once for the road: a railing index outside the world data's
// railings, a railing without a model, or a model lacking one of the three visible parts
// leaves that side without a railing. A model lacking a collision part gives the side no
// railing collision.
#pragma once

#include <cstdint>

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class model_template_u;
class resource_server_u;
class road_item_u;
class segment_t;
struct railing_t;
struct road_look_t;

// The pieces of a railing: visible start, centre and end, then collision start, centre
// and end.
inline constexpr unsigned RAILING_PIECES = 6;
inline constexpr unsigned RAILING_START = 0, RAILING_CENTRE = 1, RAILING_END = 2, RAILING_COLLISION = 3;
// The railing index that names none.
inline constexpr uint16_t ROAD_NO_RAILING = 0xFFFF;
// The along-fractions this near 0 or 1 are snapped to it.
inline constexpr float RAILING_SNAP = 0.001f;

// One side's railing in a build.
struct road_railing_side_t {
    model_template_u* model = nullptr;  // null: the side has no railing
    const railing_t* record = nullptr;  // the world data's record the model came from
    int32_t parts[RAILING_PIECES] = {-1, -1, -1, -1, -1, -1};
    uint8_t start = 1;      // whether the first step takes the start piece
    uint8_t end = 1;        // whether the last step takes the end piece
    uint8_t collision = 0;  // whether the three collision parts exist
    uint32_t vertices = 0, indices = 0;
    uint32_t collision_vertices = 0, collision_indices = 0;
};

struct road_railings_t {
    road_railing_side_t sides[2];
};

// The model template of a railing, made on its first use (or when the one kept is no
// longer alive) together with its along-fraction block; null when the record has no
// model or none can be made.
model_template_u* railing_model(const railing_t& record);
// The along-fractions of the model part's vertices (its pieces' vertices in order) in the
// record's block, or null.
const float* railing_fractions(const railing_t& record, uint32_t part);

// Sizes the railings of a road of steps rows for the right side (sides 1) or both (2):
// the pieces each side takes and its vertex and index counts in the visible and collision
// slots. Nothing for a road of one step.
road_railings_t road_railings_size(road_item_u* road, uint32_t steps, unsigned sides, const resource_server_u& data);

// Places the sized railings into slots 6, 7, 9 and 10 of the segment (their arrays of the
// sized counts in place), each vertex taking the shade grey of its position. look is the
// road's (a look of zeros for a terrain strip).
void road_railings_write(segment_t* segment, const road_item_u& road, const road_look_t& look, uint32_t steps,
                         const road_railings_t& railings);

// The protos of slots 6 and 7.
void road_railings_protos(segment_t* segment, const road_item_u& road, const road_railings_t& railings);

}  // namespace zelvo

#pragma GCC visibility pop
