// The simulated road vehicle: its state, its drawn models and its driving model.
//
// `vehicle_u` holds what every simulated vehicle has: the inputs the driver writes
// (steering, throttle, clutch, brake, gear), the state the driving model derives from them
// every physics step (speed, engine speed, wheel speeds and slips), the drawn model with
// its wiper and wheel models, a paint and a scene light shared by all of them, two flag
// words that the model's flares and particle emitters watch, and an accumulated damage.
// A plain vehicle makes no bodies and its placement operations do nothing; the four-wheel
// vehicle (vehicle_4wheel.h) builds the body, the wheels and the contacts.
//
// Vehicle frame: forward is -z, sideways x, up y. Wheels 0 and 1 are the front wheels, 2
// and 3 the rear ones; even indices lie on one side, odd ones on the other.
//
// The driving model (vehicle_drive.cpp) runs once per physics step through the body's
// step listener: grip by ground material, air drag and rolling resistance, then for each
// wheel the drive train, brakes, engine brake and the tyre forces within the friction
// ellipse, and the drawn wheel spin. Forces added in one step act during the next.
//
// Vehicles are created by the unit bank (class "vehicle_4wheel" or "vehicle_police"), then
// set up with a scene and a vehicle data unit and placed by their owners (the player's
// truck, the police, the menu, the missions); a saved vehicle is set up again by its
// post-load in the current controller's scene.
#pragma once

#include <cstdint>

#include "game/management/missions/mission_links.h"
#include "game/physics/physics_types.h"
#include "zxcore/collections/arrays/arrays_dyn.h"
#include "zxcore/math/placement.h"
#include "zxcore/units/unit_declare.h"
#include "game/render/packets/unit_ref.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class driveable_vehicle_data_u;
class kdop_item_u;
class model_object_u;
class pacejka_data_u;
class physics_dynamic_actor_t;
class physics_joint_t;
class physics_scene_t;
class physics_shape_t;
class pp_scene_light_u;
class vek4pp_paint_u;

inline constexpr unsigned VEHICLE_WHEELS = 4;
// The body mass every vehicle simulates with, kg.
inline constexpr float VEHICLE_MASS = 1200.0f;
// The ground material a vehicle starts on (a road).
inline constexpr uint32_t VEHICLE_GROUND_MATERIAL = 13;

// Unit "vehicle", a base of the vehicle classes without a row of its own. Owns its data
// clone, its model objects, its packets and (in the four-wheel vehicle) its bodies,
// shapes and joints; destroy releases them in an order that lets joints and shapes go
// before the bodies they reference.
class vehicle_u : public unit_t, public mission_vehicle_link_t {
    ZX_UNIT(vehicle_u, unit_t);

    ~vehicle_u() override;

    // --- unit operations ---

    // vehicle_placement = get_placement, then the unit's pre-save.
    bool _call_pre_save() override;
    // The unit's post-load; then, with a live vehicle_data, setup in the current
    // controller's scene and set_placement (vehicle_placement): setup's answer. False
    // without live data.
    bool _call_post_load() override;

    // --- the vehicle's own virtual operations ---

    // Takes a clone of data (releasing the one before), loads the visual model, resets the
    // per-wheel state, computes the tyre limits at the static load and selects gear 1.
    // False, logged, when data is no drivable vehicle data, cannot be simulated or its
    // model cannot be made: such a vehicle is unusable and makes no bodies.
    virtual bool setup(physics_scene_t* scene, driveable_vehicle_data_u* data);
    // The driving model of one physics step (vehicle_drive.cpp).
    virtual void simulate();
    // The body's interpolated placement in game space; the identity without a body.
    virtual placement_t get_placement();
    // Nothing here (the four-wheel vehicle moves its bodies).
    virtual void set_placement(const placement_t& placement);
    virtual void set_position(const vec3_t& position);

    // --- inputs and state ---

    // steering = s; the front wheels turn by s and 1.1 s, the larger on the inner side.
    void set_steering(float s);
    float get_steering() const { return steering; }
    float get_throttle() const { return throttle; }
    float get_clutch() const { return clutch; }
    float get_brake() const { return brake; }
    float get_speed() const { return speed; }  // m/s
    float get_speed_kmh() const { return speed * 3.6f; }
    float get_rpm() const { return rpm; }
    int32_t get_gear() const { return gear; }
    // When -1 <= g < the number of ratios: rpm = rpm_at_gear (g), gear = g; else nothing.
    void set_gear(int32_t g);
    // 0 for neutral, ratios[0] for reverse, ratios[g] otherwise (0 outside the ratios).
    float get_gear_ratio(int32_t g) const;
    // The engine speed after a shift to g that keeps the wheel speed; 0 in neutral.
    float rpm_at_gear(int32_t g) const;
    float get_damage() const { return damage; }
    void set_damage(float value) { damage = value; }
    void set_light_flag_word(uint32_t word) { light_flags = word; }
    uint32_t get_light_flag_word() const { return light_flags; }
    void set_light_flags(uint32_t bits) { light_flags |= bits; }
    void clear_light_flags(uint32_t bits) { light_flags &= ~bits; }
    void set_particle_flags(uint32_t bits) { particle_flags |= bits; }
    void clear_particle_flags(uint32_t bits) { particle_flags &= ~bits; }
    uint32_t get_particle_flag_word() const { return particle_flags; }
    physics_dynamic_actor_t* get_body() const { return body; }
    kdop_item_u* get_ground_item() const;
    driveable_vehicle_data_u* get_data() const;
    model_object_u* get_model() const;

    // The drawn placement of wheel i (0..3): the wheel body's placement turned by the spin,
    // by 180 degrees on even wheels, by the steering and damage wobble on front wheels.
    // False, out untouched, for another index or a missing wheel.
    bool get_wheel_placement(placement_t* out, unsigned i);
    // Component-wise maximum of the sizes of every body shape, from zero.
    vec3_t get_shape_extent_max() const;
    // Whether the body's up vector lies within 50 degrees of the world's.
    bool is_upright();
    // Sets the paint colour; the paint shows only on the model's "default" look: whether
    // it shows. Without a paint packet false.
    bool set_paint(const vec4_t& colour);
    // Bytes r, g, b, a (lowest first) scaled by 1/255.
    bool set_paint_rgba(uint32_t packed);

    // --- what missions and the editor do with a vehicle ---

    void set_vehicle_position(const vec3_t& position) override { set_position(position); }
    void set_vehicle_placement(const placement_t& placement) override { set_placement(placement); }
    // Puts the five bodies to sleep and enables their shapes / wakes them and disables
    // the shapes.
    void freeze() override;
    void unfreeze() override;
    // Onto the closest hit of a 20 m ray straight down from the body (after the
    // controller's box query has built the items below); unchanged without a hit.
    void drop_to_ground() override;
    // Zero linear and angular velocities of the body and the wheels; their forces too
    // while throttle < 0.1.
    void stop_motion() override;
    // Zero linear velocities and wheel speeds, speed and acceleration.
    void clear_velocities();

    // --- drawing ---

    // Places and queues the model, the wiper and every wheel model.
    void update_model_placement();
    // Where wheel model j of the front or rear wheel positions is drawn: the last two rear
    // (first two front) models follow the simulated wheels, the others copy them moved
    // along the body's z by their positions' z difference. False outside the positions.
    bool get_drawn_wheel_placement(placement_t* out, bool is_rear, unsigned j);
    // Makes the model, wiper and hookups and the packets when no model exists yet. False,
    // logged, when no live model comes of the data.
    bool load_visual_model();
    // The model's flares and emitters watch light_flags and particle_flags.
    void create_hookups();
    // New packet arrays for the model, the wiper and one wheel model per wheel position:
    // one new paint (slot 5) and scene light (slot 3, master the global scene light) shared
    // by all, slot 4 unlit when use_truck_light is false.
    void create_model_packets();
    // Whether the head lights' packet (slot 4) lights the model, its wiper and wheels: every
    // part is bound again with the shared paint and scene light.
    void set_lit_by_truck_light(bool is_lit);

    // --- the driving model's parts (vehicle_drive.cpp), public for the owners and tests ---

    // Engine torque at rpm for the pedal share k: 33 % of the peak at 300 rpm rising
    // straight to 100 % at 2500, times (1 - damage).
    float engine_torque(float at_rpm, float k) const;
    // Moves rpm toward target at rate per second; a target below 300 sets 300 at once.
    void approach_rpm(float target, float rate);
    // (mass / 4 + wheel mass) x g while both rear wheels touch, else 0.
    float get_wheel_load() const;
    // The tyre forces of wheel i steered by steer degrees, in the wheel's frame: the
    // lateral force (the formula, or the low-slip or low-speed forms), and the
    // longitudinal force with the wheel and engine speeds it moves.
    vec3_t lateral_tyre_force(unsigned i, float steer);
    vec3_t low_slip_lateral_force(unsigned i, float steer);
    vec3_t longitudinal_tyre_force(unsigned i, float steer);

    // --- attributes (".kvi" keys in table order) ---

    unit_base_t* vehicle_data = nullptr;          // owned clone of driveable_vehicle_data_u
    unit_base_t* model_instance = nullptr;        // owned model_object_u
    unit_base_t* wiper_model_instance = nullptr;  // owned model_object_u
    array_dyn_t<unit_base_t*> fwheel_model_instance;  // owned, one per front wheel position
    array_dyn_t<unit_base_t*> rwheel_model_instance;  // owned, one per rear wheel position
    placement_t vehicle_placement;                // written before saving
    float damage = 0.0f;                          // 0..1
    bool use_truck_light = true;                  // false: the head lights light nothing of it

    // --- state ---

    physics_dynamic_actor_t* body = nullptr;  // owned
    pp_scene_light_u* scene_light = nullptr;  // owned reference (slot 3)
    vek4pp_paint_u* paint = nullptr;          // owned reference (slot 5)
    physics_scene_t* scene = nullptr;
    array_dyn_t<physics_shape_t*> body_shapes;  // owned
    physics_dynamic_actor_t* wheels[VEHICLE_WHEELS] = {};  // owned
    physics_shape_t* wheel_shapes[VEHICLE_WHEELS] = {};    // owned
    physics_joint_t* wheel_joints[VEHICLE_WHEELS] = {};    // owned

    float slip[VEHICLE_WHEELS] = {};     // longitudinal slip ratio of the last step, -1..1
    uint32_t grounded_count = 0;         // wheel contact reports since the last step
    uint32_t ground_material = VEHICLE_GROUND_MATERIAL;
    bool all_grounded = false;           // exactly four reports in the last step
    float steering = 0.0f;               // -1..1
    float throttle = 0.0f;               // 0..1
    float clutch = 0.0f;                 // 0..1; the drive torque is scaled by 1 - clutch
    float brake = 0.0f;                  // pedal 0..1, plus the truck's parking and motor brakes
    int32_t gear = 0;                    // -1 reverse, 0 neutral, 1 and up forward
    float wheel_angle[2] = {};           // steering factors of the front wheels
    vec3_t direction;                    // unit vector of the body's velocity
    float speed = 0.0f;                  // m/s
    float acceleration = 0.0f;           // m/s^2 over the last step
    float rpm = 0.0f;
    float drive_share = 0.0f;            // share of the drive torque on each driven wheel
    bool contact[VEHICLE_WHEELS] = {};   // the wheel touched the ground since the last step
    float omega[VEHICLE_WHEELS] = {};    // wheel speed, rad/s
    float spin[VEHICLE_WHEELS] = {};     // drawn wheel angle, degrees, within -360..360
    bool driven[VEHICLE_WHEELS] = {};    // driven and braked by the drive train
    float lateral_max[VEHICLE_WHEELS] = {};       // lateral force limit / 1000
    float longitudinal_max[VEHICLE_WHEELS] = {};  // longitudinal force limit / 1000
    unit_ref_t<kdop_item_u> ground_item;  // the world item under the wheels
    uint32_t light_flags = 0;            // watched by the model's vehicle flares
    uint32_t particle_flags = 0;         // watched by the model's vehicle emitters
    float mass = VEHICLE_MASS;
    float grip = 1.0f;                   // by ground material
    float rear_lateral_grip = 1.0f;      // extra factor on the rear lateral forces

    // Tells the vehicle after every engine step of its body.
    class step_listener_t : public physics_actor_listener_t {
    public:
        explicit step_listener_t(vehicle_u* owner) : owner_(owner) {}
        void on_step(physics_actor_t*) override { owner_->simulate(); }

    private:
        vehicle_u* owner_;
    };
    step_listener_t step_listener{this};

protected:
    // Releases everything the vehicle holds besides its attributes (the data clone, the
    // bodies, the packets, the models), joints and shapes before bodies.
    void destroy_members();
    // The clone's extra steps after the attribute copy: own copies of the paint and the
    // scene light bound into the target's models, and the hookups re-bound to its words.
    bool clone_packets_to(vehicle_u* target) const;
    // Deletes the joints, wheel shapes, wheel bodies, body shapes and body, in that order.
    void delete_bodies();
    // The position of simulated wheel i relative to the body: a front position for 0 and
    // 1, one of the last two rear positions for 2 and 3.
    vec3_t wheel_offset(unsigned i) const;

private:
    // The driving model's steps (vehicle_drive.cpp).
    void update_grip();
    void update_velocity();
    void apply_wheel_forces();
    void update_wheel_spin();
    // longitudinal_max and lateral_max of every wheel at the static load.
    void compute_static_limits();

    // A new packet array for the object with its own model packet and the shared paint and
    // scene light.
    void bind_shared_packets(model_object_u* object) const;
    void bind_all_packets() const;
};

// The tyre curve's value at x for the load (kN); its peak D goes to peak when given. Both
// are 0 when the curve is degenerate (a load that is not positive, C x D or a[3] zero,
// fewer than seven coefficients, no curve), so no force that is not finite comes of it.
float vehicle_pacejka(const pacejka_data_u* curve, float load_kn, float x, float* peak);

}  // namespace zelvo

#pragma GCC visibility pop
