// A physics scene: one simulated world of actors, shapes and joints.
//
// Game code fills a scene through the abstract classes of this folder; a back end (the ODE
// back end, ode_scene.h) implements the engine half. The scene carries what every back end
// shares:
//   - the fixed step: step (dt) adds dt to an accumulator and runs whole engine steps of the
//     step length while the accumulator is strictly greater than it; after each engine step
//     every actor, in creation order, fetches its state from the engine, runs its sweep
//     test when asked to, tells its owner and applies its damping when asked to. Afterwards
//     every actor interpolates between its last two states by accumulator / step length,
//     and rendering reads the interpolated placements;
//   - game space and scene space: a scene has an origin (in game space) and a scale.
//     to_scene_point (p) = (p - origin) / scale, to_world_point (p) = p * scale + origin;
//     lengths, sizes, forces and velocities only scale. Every virtual operation works in
//     scene space; only operations whose names end in _world (and raycast_world) convert;
//   - the surface table (32 entries of three floats; the back end reads the second as the
//     surface's friction factor) and the collision pair table (32 x 32 material pairs,
//     1 = the pair collides, kept symmetric);
//   - creation-ordered lists of its actors, shapes and joints (pools of 1024 nodes a block).
//
// A scene is made only by physics_server_t::create_scene and deleted by its creator after
// everything in it. Objects still listed when the scene goes are reported and detached: they
// lose their scene and engine handles, and deleting them later only frees them.
//
// Main thread only; the lists must not change while the scene steps or draws.
#pragma once

#include "game/physics/physics_types.h"
#include "zxcore/collections/list.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class physics_server_t;
class physics_dynamic_actor_t;
class physics_static_actor_t;
class physics_joint_t;

class physics_scene_t {
public:
    physics_scene_t();

    // --- virtual operations, in the layer's slot order ---

    // Reports and detaches what is still listed, then unlinks from the server.
    virtual ~physics_scene_t();
    // Stores the server, the scale and its inverse (create_scene calls it).
    virtual void init(physics_server_t* server, float scale);
    // The engine's world and its two collision spaces (handles of the back end).
    virtual void* get_world() = 0;
    virtual void* get_free_space() = 0;
    virtual void* get_actor_space() = 0;
    // Step length = 1 / rate. A rate of 0 is refused with an error.
    virtual void set_step_rate(unsigned rate);
    // Stores the step length in seconds; a length that is not a positive number is refused
    // with an error.
    virtual void set_step(float seconds);
    // Debug drawing of every shape, actor and joint (nothing in mode 2).
    virtual void draw();
    // Debug drawing of the shapes and actors strictly closer than radius to point (game
    // space), and of every joint.
    virtual void draw_near(const vec3_t& point, float radius);
    // Copies three floats into surface entry index (0..31; others are refused).
    virtual void set_surface(unsigned index, const float values[3]);
    // Appends the triangles of free meshes that touch shape to out; their number (0 here).
    virtual unsigned collect_triangles(physics_triangle_array_t* out, physics_shape_t* shape);
    // The closest hit of a ray against the shapes whose material collides with the scene's
    // ray material (set it first; the material argument is not read). True on a hit; out
    // is always written.
    virtual bool raycast_closest(int material, const vec3_t& origin, const vec3_t& direction, float length,
                                 physics_ray_hit_t* out) = 0;
    // Every such hit, appended to hits ordered by distance; their number.
    virtual unsigned raycast_all(int material, const vec3_t& origin, const vec3_t& direction, float length,
                                 physics_hit_array_t* hits) = 0;
    // Gravity in scene space; nothing here.
    virtual void set_gravity(const vec3_t& gravity);
    // The back end's objects, not yet linked; null when none can be made.
    virtual physics_dynamic_actor_t* new_dynamic_actor() = 0;
    virtual physics_shape_t* new_shape() = 0;
    virtual physics_joint_t* new_joint() = 0;
    // One engine step of step seconds; here only a profiler sample.
    virtual void step_engine(float step);

    // --- the step loop ---

    // Runs the whole engine steps that dt completes, then interpolates (see above).
    void step(float dt);
    float get_step() const { return step_length_; }
    // The integer rate last set (after set_step alone, 1 / step rounded).
    unsigned get_step_rate() const { return step_rate_; }
    float get_accumulator() const { return accumulator_; }

    // --- tables ---

    // The three floats of surface entry index, or null (with an error) past 31.
    float* get_surface(unsigned index);
    // Sets entries (a, b) and (b, a); numbers past 31 are refused with an error.
    void set_collision_pair(unsigned a, unsigned b, bool collides);
    // Sets row m and column m.
    void set_collision_row(unsigned m, bool collides);
    // Whether materials a and b collide; false (with an error) for numbers past 31.
    bool collides(unsigned a, unsigned b) const;
    // The pair entry without checks, for the back end's inner loops (a, b below 32).
    bool collides_unchecked(unsigned a, unsigned b) const { return pairs_[a][b] != 0; }
    void set_debug_draw_mode(int mode) { debug_draw_mode_ = mode; }
    int get_debug_draw_mode() const { return debug_draw_mode_; }
    // The material the next ray cast tests against the pair table (0..31).
    void set_ray_material(unsigned material);
    unsigned get_ray_material() const { return ray_material_; }

    // --- objects ---

    // Make an object through the back end's factory (the static actor is the layer's own),
    // link it at the end of its list and attach or bind it. Null, logged, when the factory
    // gives none.
    physics_dynamic_actor_t* create_dynamic_actor();
    physics_static_actor_t* create_static_actor();
    physics_shape_t* create_shape();
    physics_joint_t* create_joint();
    // Unlink; called by the objects' destructors. One that is not listed is reported.
    void remove_actor(physics_actor_t* actor);
    void remove_shape(physics_shape_t* shape);
    void remove_joint(physics_joint_t* joint);
    // The number of listed shapes whose actor is actor.
    unsigned count_shapes_of(const physics_actor_t* actor);
    unsigned get_actor_count() const { return actors_.get_count(); }
    unsigned get_shape_count() const { return shapes_.get_count(); }
    unsigned get_joint_count() const { return joints_.get_count(); }
    list_t<physics_actor_t*>& get_actors() { return actors_; }
    list_t<physics_shape_t*>& get_shapes() { return shapes_; }
    list_t<physics_joint_t*>& get_joints() { return joints_; }
    physics_server_t* get_server() const { return server_; }

    // --- game space ---

    // Stores the origin (game space). The game sets it once, before any object exists;
    // objects that exist keep their scene-space values.
    void shift_origin(const vec3_t& origin) { origin_ = origin; }
    const vec3_t& get_origin() const { return origin_; }
    float get_scale() const { return scale_; }
    float get_inverse_scale() const { return inverse_scale_; }
    vec3_t to_scene_point(const vec3_t& p) const { return (p - origin_) * inverse_scale_; }
    vec3_t to_world_point(const vec3_t& p) const { return p * scale_ + origin_; }
    placement_t to_scene_placement(const placement_t& p) const { return {to_scene_point(p.position), p.rotation}; }
    placement_t to_world_placement(const placement_t& p) const { return {to_world_point(p.position), p.rotation}; }

    // All hits of a ray in game space (hits emptied first, converted, ordered by distance);
    // their number. Sets the ray material.
    unsigned raycast_world(unsigned material, const vec3_t& origin, const vec3_t& direction, float length,
                           physics_hit_array_t* hits);
    // The closest hit in game space; sets the ray material.
    bool raycast_closest_world(unsigned material, const vec3_t& origin, const vec3_t& direction, float length,
                               physics_ray_hit_t* out);

    // Writes the scene's counts through the log's message.
    void print_info();

    // Called by the server's destructor when the scene outlives it: forget the server.
    void detach_from_server() { server_ = nullptr; }

    physics_scene_t(const physics_scene_t&) = delete;
    physics_scene_t& operator=(const physics_scene_t&) = delete;

protected:
    // Logs the counts of what is still listed (once). Back ends call it before they free
    // their engine objects, then detach the objects' engine handles.
    void report_leftovers();

private:
    // Forgets every listed object (scene pointers cleared) and empties the lists.
    void detach_leftovers();

    vec3_t origin_;
    float scale_ = 1.0f;
    float inverse_scale_ = 1.0f;
    list_t<physics_actor_t*> actors_;
    list_t<physics_shape_t*> shapes_;
    list_t<physics_joint_t*> joints_;
    physics_server_t* server_ = nullptr;
    float surfaces_[PHYSICS_SURFACE_COUNT][3] = {};
    unsigned char pairs_[PHYSICS_MATERIAL_COUNT][PHYSICS_MATERIAL_COUNT];
    int debug_draw_mode_ = 0;
    unsigned ray_material_ = 0;
    float accumulator_ = 0.0f;
    float step_length_ = 1.0f / 30.0f;
    unsigned step_rate_ = 30;
    bool leftovers_reported_ = false;
};

}  // namespace zelvo

#pragma GCC visibility pop
