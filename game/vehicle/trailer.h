// Trailers: a semi-trailer on two physics wheels, hitched by a ball joint at a tractor's hook.
//
// `trailer_u` is the base of every trailer in the game: its visual models (main, optional
// low detail, one wheel model per rear wheel position) with their flares showing the
// trailer's light word, a body of 300 with the collision shapes of its data, two sphere
// wheels on hinge-2 joints at the last two rear wheel positions, a support sphere under the
// kingpin (the landing gear) while unhitched, a grip factor from the ground material found
// by a ray every 0.3 s and a scene light that blends to the tunnel light on tunnel roads.
//
// After every physics step each wheel cancels its sideways velocity (and, while the trailer
// stands free, its lengthways velocity too) up to lateral_limit x grip: a free trailer
// stays where it is put, a hitched one rolls after its tractor.
//
// Trailer frame: forward is -z, up y, as for the vehicles. The kingpin (the data's "hook"
// locator) is the coupling point; the data's thook_position is the towing hook at the rear
// that a double's second trailer hangs on.
//
// Materials: collision shapes 4 (surface 1), wheels 11, the support sphere 5 (surface 2);
// the ground items' materials are 12 to 18.
//
// Trailers are created by the unit bank ("trailer_actor", "trailer_double_actor" for the
// player; traffic makes its own), set up with a scene and a trailer data unit, and owned by
// their creator; destruction takes the joints and shapes before the bodies.
#pragma once

#include <cstdint>

#include "game/physics/physics_types.h"
#include "game/render/packets/unit_ref.h"
#include "game/vehicle/vehicle_data.h"
#include "zxcore/collections/arrays/arrays_dyn.h"
#include "zxcore/math/placement.h"
#include "zxcore/units/unit_declare.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class kdop_item_u;
class model_object_u;
class physics_dynamic_actor_t;
class physics_joint_t;
class physics_scene_t;
class physics_shape_t;
class pp_scene_light_u;

inline constexpr uint32_t TRAILER_BODY_MATERIAL = 4;
inline constexpr uint32_t TRAILER_TRAFFIC_MATERIAL = 10;
inline constexpr uint32_t TRAILER_SUPPORT_MATERIAL = 5;
inline constexpr uint32_t TRAILER_WHEEL_MATERIAL = 11;
// The ground material a trailer starts on (a road).
inline constexpr uint32_t TRAILER_GROUND_MATERIAL = 13;
// The body's mass and its box of inertia (game units).
inline constexpr float TRAILER_MASS = 300.0f;
// Seconds between two ground probes.
inline constexpr float TRAILER_PROBE_PERIOD = 0.3f;
// The largest wheel velocity one wheel step cancels before the grip factor, m/s.
inline constexpr float TRAILER_LATERAL_LIMIT = 0.55f;

// The grip factor of a ground material: 14 gives 0.5; 15, 17 and 18 give 0.8; 16 gives
// 0.25; every other 1.0.
float trailer_grip_of(uint32_t material);

// Unit "trailer", no attributes of its own.
class trailer_u : public unit_t {
    ZX_UNIT(trailer_u, unit_t);

    ~trailer_u() override;
    // destroy releases the physics, the models and the packets, then the attributes.

    // --- the trailer's own virtual operations ---

    // Links data (a trailer_vehicle_data_u), loads the models, then create_physics. False,
    // logged with the unit's name, when data is no live trailer data, has fewer than two
    // rear wheel positions or a wheel radius that is not positive, when the main visual
    // model cannot be made, or when no scene is given: such a trailer has no bodies and its
    // creator drops it. second_data is read only by the double.
    virtual bool setup(physics_scene_t* scene, unit_base_t* data, unit_base_t* second_data);
    // Once a frame with the game process's frame time: update_frame.
    virtual void update();
    // Draws the main model (the low one when full is false and it exists) and, with full,
    // the wheel models.
    virtual void render(bool full);
    // The extra pass (shadows); nothing here.
    virtual void render_extra() {}
    // The trailer's decals no longer draw on receiver (a segment); nothing here.
    virtual void remove_decal_receiver(const void* receiver);
    // The body takes placement; each physics wheel its rear position turned and moved with
    // it, and the rotation.
    virtual void set_placement(const placement_t& placement);
    // The body moves to position keeping its rotation; the wheels move with it.
    virtual void set_position(const vec3_t& position);
    // Traffic's step with its truck's hook; nothing here.
    virtual void ai_step(const vec3_t&) {}
    // Couples to tractor: the support sphere off, the kingpin moved onto hook, a ball joint
    // at hook, "brace_on" hidden and "brace_off" shown (a model without them skips them).
    virtual void hitch(physics_actor_t* tractor, const vec3_t& hook);
    // The ball joint deleted, the brace parts swapped back, the support sphere on.
    virtual void unhitch();
    // After every physics step of a wheel: its rotation and spin reset, its velocity
    // cancelled as described above.
    virtual void wheel_step(physics_actor_t* wheel);
    // The componentwise largest size of the collision shapes; zero without any.
    virtual vec3_t get_size() const;
    // Builds the body, the wheels, their joints and the shapes in scene (see the header).
    virtual bool create_physics(physics_scene_t* scene, trailer_vehicle_data_u* data);
    // Whether the trailer is lost; nothing here.
    virtual void check_lost() {}

    // --- the frame ---

    // The wheel roll, the lighting, check_lost while hitched and the ground probe, with
    // the frame time dt.
    void update_frame(float dt);
    // The wheel roll: wheel_angle += forward speed / wheel_radius x dt in degrees, kept
    // within (-360, 360).
    void update_wheel_angle(float dt);
    // The scene light: blends to the tunnel light on a tunnel road, to the world's light
    // (at the ground item's segment factor) elsewhere.
    void update_lighting(float dt);
    // The probe timer; when it runs out, probe_ground and a new period.
    void update_probe(float dt);
    // A ray of 4 down from 1 above the body against everything but the trailers
    // (materials 4 and 10): the ground item, material and grip of a hit on 12 to 18 (the
    // material and grip of any other hit); nothing without a hit.
    void probe_ground();
    void update_grip() { grip = trailer_grip_of(ground_material); }

    // --- queries and settings ---

    void set_light_flag_word(uint32_t word) { light_flags = word; }
    uint32_t get_light_flag_word() const { return light_flags; }
    void set_light_flags(uint32_t bits) { light_flags |= bits; }
    void clear_light_flags(uint32_t bits) { light_flags &= ~bits; }
    bool is_hitched() const { return hitch_joint != nullptr; }
    // The body's world placement; the identity without a body.
    placement_t get_world_placement() const;
    // The middle of the two physics wheels' world positions with the body's rotation; the
    // body's placement while a wheel is missing.
    placement_t get_axle_placement() const;
    // The kingpin and the rear hook in world space (body position plus the point turned by
    // the body's rotation).
    vec3_t get_kingpin_position() const;
    vec3_t get_rear_hook_position() const;
    // The body's up and forward directions in world space.
    vec3_t get_up() const;
    vec3_t get_forward() const;
    // Onto the ground below: a ray of 30 down from 10 above the body (after the
    // controller's box query has built the items there); unchanged without a hit.
    void drop_to_ground();
    // Where data wheel i (0 .. n - 1) is drawn: physics wheel i AND 1, shifted along the
    // trailer by the z difference of entry i to its physics entry for i < n - 2, turned by
    // the wheel roll and, for even i, by a half turn. False outside the entries.
    bool get_drawn_wheel_placement(placement_t* out, unsigned i) const;
    // The data entry of physics wheel i (0, 1): (i AND 1) + n - 2.
    unsigned physics_entry(unsigned i) const;
    trailer_vehicle_data_u* get_data() const { return data.get(); }
    model_object_u* get_model() const { return model; }
    physics_dynamic_actor_t* get_body() const { return body; }
    float get_damage() const { return damage; }
    void set_damage(float value) { damage = value; }

    // --- state ---

    bool overweight = false;              // set by the mission that hands out an overweight job
    pp_scene_light_u* scene_light = nullptr;  // owned; shared by the main, low and wheel models
    unit_ref_t<kdop_item_u> ground_item;  // the item of the last probe's hit on 12 to 18
    model_object_u* model = nullptr;      // owned
    float damage = 0.0f;                  // of the load, 0 to 1
    physics_dynamic_actor_t* body = nullptr;  // owned
    unit_ref_t<trailer_vehicle_data_u> data;
    array_dyn_t<physics_shape_t*> collision_shapes;  // owned
    physics_dynamic_actor_t* wheels[2] = {};         // owned
    physics_shape_t* wheel_shapes[2] = {};           // owned
    physics_joint_t* wheel_joints[2] = {};           // owned
    physics_joint_t* hitch_joint = nullptr;          // owned; null while unhitched
    model_object_u* low_model = nullptr;             // owned; null without a low model
    array_dyn_t<model_object_u*> wheel_models;       // owned, one per rear wheel position
    vec3_t kingpin;                                  // trailer coordinates
    float wheel_angle = 0.0f;                        // degrees, within (-360, 360)
    uint32_t light_flags = 0;                        // watched by the models' vehicle flares
    uint32_t collision_material = TRAILER_BODY_MATERIAL;
    float probe_timer = 0.0f;                        // seconds to the next ground probe
    uint32_t ground_material = TRAILER_GROUND_MATERIAL;
    float grip = 1.0f;
    physics_shape_t* support_shape = nullptr;        // owned; enabled only while unhitched
    float lateral_limit = TRAILER_LATERAL_LIMIT;
    physics_scene_t* scene = nullptr;                // the scene of the bodies

protected:
    // Loads the models and their packets; false, logged, without a main model.
    bool load_models(trailer_vehicle_data_u* data);
    // Deletes the hitch joint, the support shape, the collision shapes, the body, the
    // wheel joints, the wheel shapes and the wheels, in that order.
    void delete_physics();
    // delete_physics, then the models, the scene light and the references.
    void destroy_members();
    // Shows or hides the named part of the main model; a missing part is skipped.
    void set_model_part(const char* name, bool is_visible);

private:
    // Tells the trailer after every physics step of each wheel.
    class wheel_listener_t : public physics_actor_listener_t {
    public:
        explicit wheel_listener_t(trailer_u* owner) : owner_(owner) {}
        void on_step(physics_actor_t* actor) override { owner_->wheel_step(actor); }

    private:
        trailer_u* owner_;
    };
    wheel_listener_t wheel_listener_{this};
};

}  // namespace zelvo

#pragma GCC visibility pop
