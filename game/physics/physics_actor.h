// Physics actors: the bodies of a scene.
//
// An actor keeps three placements in scene space: previous and current (the states of the
// last two engine steps) and interpolated (what rendering reads, get_position and
// get_rotation). The actor's reference point is where the owner places it; a dynamic
// actor's engine body sits at its centre of mass, the mass offset from the reference point
// in the actor's frame.
//
// physics_static_actor_t (the layer's own) has no body: setting its placement moves the
// shapes that name it. physics_dynamic_actor_t is completed by a back end, which keeps the
// engine body.
//
// Actors are made by a scene's create_dynamic_actor / create_static_actor, owned by whoever
// asked and deleted by them before the scene. Values that are not finite are refused by the
// back end with one error per actor.
#pragma once

#include <cstdint>

#include "game/physics/physics_types.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class physics_scene_t;

class physics_actor_t {
public:
    physics_actor_t() = default;

    // --- virtual operations shared by every actor, in the layer's slot order ---

    // Unlinks from the scene.
    virtual ~physics_actor_t();
    virtual bool is_static() = 0;
    // The engine body, or null.
    virtual void* get_body() = 0;
    // After an engine step: previous := current, then (dynamic) current from the engine.
    virtual void fetch_state() = 0;
    // Interpolated placement between previous (t = 0) and current (t = 1).
    virtual void interpolate(float t) = 0;
    // The anti-tunnelling test after a step (dynamic actors with the sweep flag).
    virtual void sweep_test() = 0;
    virtual bool is_sleeping() = 0;
    virtual bool get_gravity_mode() = 0;
    virtual void set_gravity_mode(bool on) = 0;
    virtual void set_mass(float mass) = 0;
    virtual float get_mass() = 0;
    // Stores the centre of mass relative to the reference point (actor frame).
    virtual void set_mass_offset(const vec3_t& offset);
    // Debug drawing: an axis cross at the game-space placement (see the flag rule below).
    virtual void draw(int mode);
    virtual void attach(physics_scene_t* scene);
    virtual physics_scene_t* get_scene();
    // The listener told after every engine step; null for none.
    virtual void set_owner(physics_actor_listener_t* owner);
    virtual void apply_damping() = 0;
    virtual void set_position(const vec3_t& position) = 0;
    virtual void set_rotation(const quat_t& rotation) = 0;
    virtual void set_placement(const placement_t& placement) = 0;
    // The interpolated position and rotation.
    virtual vec3_t get_position();
    virtual quat_t get_rotation();
    // The state of the last engine step.
    virtual vec3_t get_current_position();
    virtual quat_t get_current_rotation();
    virtual vec3_t get_linear_velocity();
    virtual vec3_t get_angular_velocity();

    // --- game space ---

    // The interpolated placement in game space, kept in the actor's cache.
    const placement_t& get_world_placement();
    void to_world_placement(placement_t* out, const placement_t& scene_placement) const;
    void set_world_placement(const placement_t& placement);
    // Wake a sleeping actor first, then set or add in scene space.
    void set_linear_velocity_world(const vec3_t& velocity);
    void add_relative_force_world(const vec3_t& force);
    void add_force_world(const vec3_t& force);
    void set_force_world(const vec3_t& force);
    // The linear velocity in the actor's own frame (turned back by the interpolated rotation).
    void get_local_velocity(vec3_t* out);
    // kind 1 sphere (radius), 2 box (sizes), 4 capsule (radius, length); others do nothing.
    void set_mass_world(float mass, int kind, const vec3_t& dimensions);

    // --- plain fields ---

    physics_actor_listener_t* get_owner() const { return owner_; }
    const vec3_t& get_mass_offset() const { return mass_offset_; }
    const placement_t& get_previous_placement() const { return previous_; }
    const placement_t& get_current_placement() const { return current_; }
    const placement_t& get_interpolated_placement() const { return interpolated_; }
    // Game-space placement a static actor last gave its shapes.
    const placement_t& get_current_world_placement() const { return current_world_; }
    void set_current_world_placement(const placement_t& placement) { current_world_ = placement; }
    // 0 draw when the scene's mode asks, 2 never, any other value always.
    void set_debug_draw_flag(int flag) { debug_draw_flag_ = flag; }
    int get_debug_draw_flag() const { return debug_draw_flag_; }
    void set_sweep(bool on) { sweep_ = on; }
    bool get_sweep() const { return sweep_; }
    void set_actor_ray_material(unsigned material) { ray_material_ = material; }
    unsigned get_actor_ray_material() const { return ray_material_; }
    void set_damping(bool on) { damping_ = on; }
    bool get_damping() const { return damping_; }
    // Called by the scene that goes before the actor: forget the scene.
    void detach_from_scene() { scene_ = nullptr; }

    physics_actor_t(const physics_actor_t&) = delete;
    physics_actor_t& operator=(const physics_actor_t&) = delete;

protected:
    // Whether the debug drawing flag and the scene's mode ask for drawing.
    static bool wants_draw(int flag, int mode) { return flag != 2 && (mode != 0 || flag != 0); }

    physics_actor_listener_t* owner_ = nullptr;
    placement_t previous_;
    placement_t current_;
    placement_t interpolated_;
    placement_t world_;          // written by get_world_placement
    placement_t current_world_;  // written when a shape is bound to a static actor
    physics_scene_t* scene_ = nullptr;
    int debug_draw_flag_ = 0;
    bool sweep_ = false;
    unsigned ray_material_ = 0;
    vec3_t mass_offset_;
    bool damping_ = false;
};

// A body that never moves by itself: its shapes follow its placement.
class physics_static_actor_t : public physics_actor_t {
public:
    bool is_static() override { return true; }
    void* get_body() override { return nullptr; }
    void fetch_state() override {}
    void interpolate(float) override {}
    void sweep_test() override {}
    bool is_sleeping() override { return true; }
    bool get_gravity_mode() override { return false; }
    void set_gravity_mode(bool) override {}
    void set_mass(float) override {}
    float get_mass() override { return 0.0f; }
    void apply_damping() override {}
    // Set the three placements, then move the shapes that name this actor to the position
    // plus the mass offset (not turned) and to the rotation.
    void set_position(const vec3_t& position) override;
    void set_rotation(const quat_t& rotation) override;
    void set_placement(const placement_t& placement) override;
};

// A simulated body. The back end completes it with the engine body.
class physics_dynamic_actor_t : public physics_actor_t {
public:
    bool is_static() override { return false; }
    // previous := current; the back end then reads the engine.
    void fetch_state() override;
    void interpolate(float t) override;
    // A ray along this step's motion with the actor's ray material: at the first hit on a
    // shape that is not the actor's own, the actor goes back to its previous placement with
    // linear velocity -10 x the motion.
    void sweep_test() override;
    // Linear velocity x 0.99, angular velocity x 0.95.
    void apply_damping() override;
    // Set the three positions / rotations / placements.
    void set_position(const vec3_t& position) override;
    void set_rotation(const quat_t& rotation) override;
    void set_placement(const placement_t& placement) override;

    // --- the dynamic actor's own slots ---

    virtual void set_sleeping(bool sleeping) = 0;
    virtual void set_auto_sleep(bool on) = 0;
    virtual bool get_auto_sleep() = 0;
    // Mass distributions centred on the body; nothing here.
    virtual void set_mass_box(float mass, const vec3_t& sizes);
    virtual void set_mass_sphere(float mass, float radius);
    virtual void set_mass_capsule(float mass, float length, float radius);
    virtual void set_linear_velocity(const vec3_t& velocity) = 0;
    virtual void set_angular_velocity(const vec3_t& velocity) = 0;
    // Forces; "relative" forces and points are in the actor's frame. Nothing here.
    virtual void add_force(const vec3_t& force);
    virtual void add_relative_force(const vec3_t& force);
    virtual void add_force_at(const vec3_t& force, const vec3_t& point);
    virtual void add_force_at_relative(const vec3_t& force, const vec3_t& point);
    virtual void add_relative_force_at(const vec3_t& force, const vec3_t& point);
    virtual void add_relative_force_at_relative(const vec3_t& force, const vec3_t& point);
    virtual void set_force(const vec3_t& force) = 0;
    virtual vec3_t get_force() = 0;
    virtual void add_torque(const vec3_t& torque) = 0;
    virtual void add_relative_torque(const vec3_t& torque) = 0;
    virtual void set_torque(const vec3_t& torque) = 0;
    virtual vec3_t get_torque() = 0;
};

}  // namespace zelvo

#pragma GCC visibility pop
