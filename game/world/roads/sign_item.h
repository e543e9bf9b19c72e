// Road signs.
//
// A road sign is a sign model standing beside an edge of the road network, placed by a
// parameter along the edge's curve, a signed side offset and a height. It carries up to
// three boards; each names a road, one or two cities, a compass direction and an arrow,
// which the sign overlays hung on the model's locators show (sign_overlay.h). Road items
// keep the signs placed in the editor and write each as a fixed record inside their own
// map record; they also use unsaved signs for their generated roadside models. Built, a
// sign owns a model object with its hook-ups, a static or dynamic physics actor with its
// collision shapes (a dynamic sign can be knocked over, and its lamps then go out for
// good) and an optional ground decal.
//
// The sign record, 92 bytes, little-endian, unpadded:
//   0          4   u32  model_index
//   4          4   f32  side_offset
//   8          4   u32  board_bits
//   12         4   f32  position
//   16         4   f32  height
//   20 + 24b   8   u64  name token of board b's road unit (0: none)
//   28 + 24b   8   u64  name token of board b's first city unit
//   36 + 24b   8   u64  name token of board b's second city unit
// for boards b = 0, 1, 2. A unit's token is that of its name after the first "."
// (def_tokens.h); a load finds "road.<token>" and "city.<token>".
//
// Board bits: bits 2b and 2b+1 hold board b's arrow (SIGN_ARROW_*), bits 8+4b to 11+4b its
// compass direction (SIGN_DIRECTION_*).
//
// Unit class "sign_item" with an empty attribute table.
#pragma once

#include <cstdint>

#include "game/render/packets/unit_ref.h"
#include "game/render/collision/collision_shapes.h"
#include "zxcore/files/file.h"
#include "zxcore/math/placement.h"
#include "zxcore/math/vec.h"
#include "zxcore/units/unit.h"
#include "zxcore/units/unit_declare.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class kdop_tree_t;
class model_object_u;
class physics_actor_t;
class decal_mesh_t;
struct sign_def_t;

// The size of a sign's record.
inline constexpr unsigned SIGN_RECORD_BYTES = 92;
// The boards of a sign.
inline constexpr unsigned SIGN_BOARDS = 3;
// The physics material and surface of every sign shape.
inline constexpr unsigned SIGN_SHAPE_MATERIAL = 8;
inline constexpr unsigned SIGN_SHAPE_SURFACE = 3;
// A dynamic sign's mass, in kilograms.
inline constexpr float SIGN_MASS = 200.0f;
// The squared camera distance beyond which a sign with lamps draws only its lamp flares:
// 250 m at rest; the vehicle reflection cube lowers it while it draws.
inline constexpr float SIGN_LAMPS_ONLY_DISTANCE_SQ = 62500.0f;
extern float sign_lamps_only_distance_sq;

// A board's arrow.
enum : uint32_t {
    SIGN_ARROW_NONE = 0,
    SIGN_ARROW_LEFT = 1,
    SIGN_ARROW_RIGHT = 2,
    SIGN_ARROW_STRAIGHT = 3,
};

// A board's compass direction.
enum : uint32_t {
    SIGN_DIRECTION_NONE = 0,
    SIGN_DIRECTION_NORTH = 1,
    SIGN_DIRECTION_EAST = 2,
    SIGN_DIRECTION_SOUTH = 3,
    SIGN_DIRECTION_WEST = 4,
};

// Created by its owner (a road item, or the editor while it adds a sign), which loads,
// builds, draws and destroys it. The board references are counted links to definition
// units; the actor, shapes, model object and decal are owned.
class sign_item_u : public unit_base_t {
    ZX_UNIT(sign_item_u, unit_base_t);

    // Writes the record; true when every write succeeded. A board slot that is empty, or
    // whose unit's name has no valid token, writes 0.
    virtual bool save(file_t* file);
    // Reads the record; each token names "road.<token>" (road slots) or "city.<token>"
    // (city slots), and a token of 0 or a unit that does not exist leaves the slot empty.
    // True only when every read succeeded; a failed read leaves its field and the ones
    // after it unchanged.
    virtual bool load(file_t* file);
    // Copies model_index, side_offset, board_bits, position, height and the board
    // references (a reference to a unit that is no longer alive is copied as empty).
    virtual void copy_from(const sign_item_u* other);

    // The arrow and compass direction of board (0..2); SIGN_ARROW_NONE and
    // SIGN_DIRECTION_NONE for a board past the last.
    uint32_t get_arrow(unsigned board) const;
    uint32_t get_direction(unsigned board) const;

    // The editor's placement by a picked point. The edge's curve is the smooth curve from
    // p0 with handle t0 to p1 with handle t1 (a road passes its node positions and its node
    // directions times a third of its length). position becomes the curve parameter whose
    // plane across the flattened curve holds the point (a bisection to within 0.01 m or a
    // step below 1e-6), side_offset the point's horizontal distance from the curve there,
    // positive to the right. A point more than 0.01 m behind the start or past the end
    // changes nothing; false then.
    bool place_at_point(const vec3_t& p0, const vec3_t& t0, const vec3_t& p1, const vec3_t& t1, const vec3_t& point);

    // Creates what the sign needs in the current world, replacing what an earlier build
    // made: the model object of the world data's sign model model_index under look (with
    // its hook-ups: lamp flares watch the world's lamps_lit, blinking flares and overlays
    // the sign), the actor (dynamic when the model says so) with its collision shapes, its
    // placement on the curve (p0, t0, p1, t1 as for place_at_point) and, given a tree and a
    // decal material, the ground decal. A model index outside the world data's sign list
    // builds nothing (reported once for the sign); the record stays as it was read.
    void build(const vec3_t& p0, const vec3_t& t0, const vec3_t& p1, const vec3_t& t1, kdop_tree_t* tree,
               uint32_t look);
    // Per frame, from the owner's drawing: follows a moving actor (switching the lamps and
    // blinkers off for good the first time), then queues the model, or beyond 250 m only
    // the lamp flares of a sign with lamps, and the decal while the lamps are lit, fading
    // it from 200 m to 300 m.
    void render();
    // The model object's update, when there is one.
    void update();
    // Deletes the shapes and the actor and drops the model object; the boards and the decal
    // stay.
    void release();
    // The actor's placement in the world, or the identity without an actor.
    placement_t get_world_placement();
    // The world data's record of the sign's model; null when there is no world data or the
    // index lies outside its sign list.
    const sign_def_t* get_model_record() const;

    uint32_t model_index = 0;    // into the world data's sign models
    float side_offset = 1.0f;    // metres from the curve; positive to the right of the edge
    uint32_t board_bits = 0;     // arrows and compass directions (above)
    float position = 0.0f;       // curve parameter of the foot: 0 start node, 1 end node
    float height = 0.0f;         // metres added to the curve point
    unit_ref_t<unit_t> board_roads[SIGN_BOARDS];     // the road data unit of each board
    unit_ref_t<unit_t> board_cities_1[SIGN_BOARDS];  // the city of text line 1
    unit_ref_t<unit_t> board_cities_2[SIGN_BOARDS];  // the city of text line 2
    physics_actor_t* actor = nullptr;  // owned, in the current world's physics scene
    model_object_u* model = nullptr;   // owned
    physics_shape_array_t shapes;      // owned, the actor's collision shapes
    decal_mesh_t* decal = nullptr;     // owned ground decal
    uint8_t has_lamps = 1;             // copy of the sign model's lamps flag
    uint8_t knocked = 0;               // set once the dynamic actor moved: lamps off for good

private:
    // Deletes the shapes, then the actor.
    void release_actor();
    // Drops the model object.
    void release_model();
    void release_decal();
    // The model record, or null with the bad index reported (once for the sign).
    const sign_def_t* checked_model_record();
    // The actor of the record's kind with its shapes, centre of mass and mass.
    void build_actor(const sign_def_t& record);
    // The decal of the record at the sign's placement, when there is a tree.
    void build_decal(const sign_def_t& record, kdop_tree_t* tree, const placement_t& placement, const vec3_t& g);

    bool bad_index_reported_ = false;
};

}  // namespace zelvo

#pragma GCC visibility pop
