// Traffic lights at the light locators of junction prefabs.
//
// A light is a traffic light model (by the exit's lane count) with its flares, a physics
// body with collision shapes and, where the lamps are lit, a coloured glow decal on the
// road before it. It keeps no state of its own: it points at one state word of the world
// controller's phase clocks (traffic_light_timer.h), the six-phase clock's word of its exit
// at a three-exit junction, else the four-phase clock's word of exit mod 2, and its flares
// light when that word shows theirs. A dynamic light that something knocks over goes dark
// for good.
//
// Unit class "tr_light_item", no attributes; owned by its prefab.
#pragma once

#include <cstdint>

#include "game/render/collision/collision_shapes.h"
#include "zxcore/math/placement.h"
#include "zxcore/units/unit_declare.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class kdop_tree_t;
class model_object_u;
class physics_actor_t;
class decal_mesh_t;
struct tr_light_def_t;

inline constexpr uint32_t TR_LIGHT_SHAPE_MATERIAL = 8;
inline constexpr uint32_t TR_LIGHT_SHAPE_SURFACE = 3;
inline constexpr float TR_LIGHT_MASS = 200.0f;
// The squared camera distance beyond which a traffic light draws only its flares: 250 m
// at rest; the vehicle reflection cube lowers it while it draws.
inline constexpr float TR_LIGHT_FLARES_ONLY_DISTANCE_SQ = 62500.0f;
extern float tr_light_flares_only_distance_sq;

class tr_light_item_u : public unit_base_t {
    ZX_UNIT(tr_light_item_u, unit_base_t);

    ~tr_light_item_u() override;

    // Creates the light of the world data's traffic light type for lane_count lanes (1 to
    // 3) at placement, replacing what an earlier build made: the model object with its
    // hook-ups (traffic flares watch the state word of exit among exit_count exits), the
    // actor (dynamic when the type says so) with its shapes, centre of mass and mass, and,
    // given a tree, the glow decal. A type outside the world data's list makes nothing and
    // logs the type; so does a lane count outside 1 to 3.
    void build(uint32_t type, const placement_t& placement, uint32_t exit, uint32_t exit_count, uint32_t lane_count,
               kdop_tree_t* tree);
    // Per frame: follows a moving actor (its flares off for good the first time), queues
    // the model (beyond 250 m only its flares) and, within 200 m while the lamps are lit,
    // the glow in the state's colour, fading from 100 m to 200 m.
    void render();
    // The model object's update, when there is one.
    void update();
    // Deletes the shapes and the actor and drops the model object.
    void release();
    // Deletes the actor, drops the model, deletes the shapes and the decal.
    void clear();

    physics_actor_t* actor = nullptr;  // owned, in the current world's physics scene
    model_object_u* model = nullptr;   // owned
    physics_shape_array_t shapes;      // owned
    decal_mesh_t* decal = nullptr;     // owned glow on the road
    uint8_t knocked = 0;
    uint32_t* state = nullptr;         // a word of the world's clocks, or null

private:
    void release_decal();
    void build_actor(const tr_light_def_t& record, uint32_t lane_index, const placement_t& placement);
};

// The glow's colour for a state word at squared camera distance d2 (below 200 m): the
// state's full colour at 100 m and nearer, fading to black at 200 m.
uint32_t tr_light_glow_colour(uint32_t state, float d2);

}  // namespace zelvo

#pragma GCC visibility pop
