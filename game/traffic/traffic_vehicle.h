// One AI vehicle of the traffic's pool.
//
// The traffic keeps 50 of these inside itself; a record is free or active, never
// allocated. The items of the road network see its route part (traffic_route_t: item,
// lane, curve, distance, placement, route steps); the traffic adds what driving needs:
// the queue links, the placements between AI steps, speeds, the obstacle of the step, the
// road-class flags, the lights and the step flags. References to items and nodes are
// counted and never own.
//
// Route fields that driving reads as they are: indicator_first and indicator_second are
// the left and right indicator requests, indicator the turn flag (set by turning prefab
// curves, cleared by roads), leave_mark the stop timer, light_index and light_timer the
// wanted light and its clock, steps the look-ahead links, second_steps the conflicting
// curves, is_changing_lane the lane change and is_route_end the remove flag.
#pragma once

#include <cstdint>

#include "game/render/collision/collision_shapes.h"
#include "game/world/items/traffic_route.h"
#include "zxcore/math/placement.h"

// The sound and unit classes of the libraries, visible beyond the module.
namespace zelvo {
class sound_u;
class unit_base_t;
}  // namespace zelvo

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class model_object_u;
class physics_dynamic_actor_t;
class physics_joint_t;
class physics_shape_t;
class pp_scene_light_u;
class vek4pp_paint_u;

// The pool's size and the index that names no record.
inline constexpr unsigned TRAFFIC_WRECK_WHEELS = 4;
inline constexpr uint32_t TRAFFIC_POOL_SIZE = 50;
inline constexpr uint32_t TRAFFIC_NO_VEHICLE = 0xFFFFFFFFu;

// Bits of the light flag word shared with the truck, its trailers and the flares.
inline constexpr uint32_t TRAFFIC_LIGHT_HEAD = 0x1;
inline constexpr uint32_t TRAFFIC_LIGHT_BRAKE = 0x2;
inline constexpr uint32_t TRAFFIC_LIGHT_LEFT = 0x4;
inline constexpr uint32_t TRAFFIC_LIGHT_RIGHT = 0x8;

// Where a record is linked: the head, tail and vehicle count of one lane or curve queue.
struct traffic_queue_slot_t {
    uint32_t* head = nullptr;
    uint32_t* tail = nullptr;
    uint32_t* count = nullptr;
};

struct traffic_vehicle_t : traffic_route_t {
    // Everything back to its defaults, the pool index kept; counted references let go.
    void reset();
    // Deletes the wreck's wheels (each joint, shape, then body), then the shapes and the body.
    void delete_physics();
    void delete_wheels();
    // Lets go of the model objects and packets (traffic_render.cpp).
    void release_render_objects();
    // Whether the record stands on a live road (or prefab) item.
    bool is_on_road() const;
    bool is_on_prefab() const;
    bool is_queued() const { return queue.head != nullptr; }

    uint32_t pool_index = 0;                 // the record's place in the pool, fixed
    uint32_t ahead = TRAFFIC_NO_VEHICLE;     // towards the queue's head; none: TRAFFIC_NO_VEHICLE
    uint32_t behind = TRAFFIC_NO_VEHICLE;    // towards the tail
    traffic_queue_slot_t queue;              // the queue the record is linked in; all null: none

    placement_t current;                     // written by the item at each AI step
    placement_t previous;                    // the placement of the step before
    placement_t interpolated;                // the one drawn, between the two
    physics_dynamic_actor_t* body = nullptr; // owned: the kinematic body the spawner made (free once a wreck)
    physics_shape_array_t shapes;            // owned: the model's collision on the body
    vec3_t first_shape_size{0, 0, 0};        // the sizes of shapes[0], game units

    uint32_t model_index = 0xFFFFFFFFu;      // into the traffic's models; none: all ones
    vec3_t wheel_positions[6];               // the model's wheel locators; (0, -1, 0) where missing
    uint32_t wheel_count = 0;                // how many of them the model has
    vec3_t hook{0, 0, 0};                    // the model's "hook_t"; zero without one
    bool has_hook = false;
    vec3_t driver_position{0, 0, 0};         // the model's "driver"; zero without one
    float render_delay = 0.0f;               // seconds before a new vehicle is drawn
    float base_speed = 0.0f;                 // the model's speed, m/s
    float speed_offset = 0.0f;               // random in (-5, 5)
    float target_speed = 0.0f;
    float wheel_angle = 0.0f;                // degrees, 0..360
    float wheel_radius = 1.0f;               // metres
    uint32_t speed_class = 1;                // the model's speed class: faster classes overtake slower ones

    float length_measure = 0.0f;             // the squared vehicle length of every gap rule
    uint32_t wreck = 0;                      // 1: a wreck, which never returns to normal
    bool is_crashed = false;                 // touched: becomes a wreck at the next update
    bool make_wheels = false;                // a new wreck: its wheels come at the next AI step
    physics_dynamic_actor_t* wheel_bodies[TRAFFIC_WRECK_WHEELS] = {};  // owned, a wreck's
    physics_shape_t* wheel_shapes[TRAFFIC_WRECK_WHEELS] = {};          // owned
    physics_joint_t* wheel_joints[TRAFFIC_WRECK_WHEELS] = {};          // owned
    uint32_t detail_level = 0;               // 0 (not drawn) .. 3 (nearest), by camera distance
    unit_base_t* trailer = nullptr;          // owned: the trailer of an AI truck, or none

    bool has_obstacle = false;               // the nearest obstacle of this step
    float obstacle_distance_sq = 0.0f;
    float obstacle_speed = 0.0f;
    float obstacle_length_measure = 0.0f;
    float previous_gap = 0.0f;               // the gap of the last speed control, in vehicle lengths
    float lane_change_cooldown = -1.0f;      // seconds; no lane change while above 0
    bool is_slow_road = false;
    bool is_fast_road = false;

    uint32_t light_flags = 0;                // TRAFFIC_LIGHT_* bits
    float brake_light_timer = 0.0f;          // seconds of brake light left
    sound_u* engine = nullptr;               // owned: made with the model, let go with the record
    sound_u* horn = nullptr;                 // owned, like the engine
    bool wave_done = false;

    // Made 2 s after the vehicle appears (traffic_render.cpp); all owned.
    model_object_u* model = nullptr;          // the full model; none: nothing is drawn
    model_object_u* low_model = nullptr;      // the model's low-detail form, when it has one
    model_object_u* wheel_models[6] = {};
    model_object_u* driver = nullptr;         // only on a model with a hook
    uint32_t driver_channel = 0xFFFFFFFFu;    // the wave; none: all ones
    vek4pp_paint_u* paint = nullptr;          // shared by the full and low models
    pp_scene_light_u* scene_light = nullptr;  // shared by every model of the vehicle
    uint32_t color_index = 0;                 // into the traffic's colour table
    bool visible = false;                     // drawn in the last render

    bool moved_this_step = false;
};

}  // namespace zelvo

#pragma GCC visibility pop
