// Physics shapes: the collision geometry of a scene.
//
// A shape is set up once, as a sphere, box, plane, capsule (capped cylinder, long axis z) or
// triangle mesh. A shape with an actor moves with it, placed by its local placement
// relative to the actor's reference point; a free shape (no actor) is world geometry that
// never moves by itself. Planes are free shapes only, without a local placement, and never
// move. Each shape has a material number (0..31, the pair table of its scene decides which
// materials touch) and a surface index (0..31, its friction in the surface table).
//
// Shapes are made by a scene's create_shape and owned by whoever asked, who deletes them
// before their actor and their scene. A mesh shape keeps its own copies of the vertex and
// index arrays in blocks of the host's counted allocator, freed by the destructor.
#pragma once

#include <cstdint>

#include "game/physics/physics_types.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class physics_scene_t;

class physics_shape_t {
public:
    physics_shape_t() = default;

    // --- virtual operations, in the layer's slot order ---

    // Frees the mesh copies, unlinks from the scene.
    virtual ~physics_shape_t();
    virtual void enable();
    virtual void disable();
    virtual bool is_enabled();
    // The engine geometry, or null.
    virtual void* get_geom();
    virtual physics_actor_t* get_actor();
    // Debug drawing in the scene's mode (see physics_actor_t::draw for the flag rule).
    virtual void draw(int mode);
    virtual void set_listener(physics_contact_listener_t* listener);
    // 0..31; others are refused with an error.
    virtual void set_surface_index(unsigned index);
    // Moves the geometry (scene space); nothing here.
    virtual void set_position(const vec3_t& position);
    // Stores the cached rotation.
    virtual void set_rotation(const quat_t& rotation);
    // Stores the game-space placement in the cache.
    virtual void set_world_placement(const placement_t& placement);
    // Set-up: store the actor (null for a free shape), the type, the sizes and the local
    // placement (identity when null).
    virtual void set_sphere(physics_actor_t* actor, float radius, const placement_t* local);
    virtual void set_box(physics_actor_t* actor, const vec3_t& sizes, const placement_t* local);
    // a*x + b*y + c*z = d.
    virtual void set_plane(physics_actor_t* actor, float a, float b, float c, float d, const placement_t* local);
    virtual void set_capsule(physics_actor_t* actor, float length, float radius, const placement_t* local);
    // vertices: three floats each; indices: three a triangle. word is not read.
    virtual void set_mesh(physics_actor_t* actor, const float* vertices, unsigned vertex_count,
                          const uint32_t* indices, unsigned index_count, uint32_t word, const placement_t* local);
    // Debug drawing of the mesh's triangles; nothing here.
    virtual void draw_mesh();

    // --- plain operations ---

    void bind(physics_scene_t* scene) { scene_ = scene; }
    physics_scene_t* get_scene() const { return scene_; }
    physics_shape_type_t get_type() const { return type_; }
    // The four size floats: sphere radius; box x, y, z; plane a, b, c, d; capsule radius,
    // length.
    const float* get_size() const { return size_; }
    unsigned get_surface_index() const { return surface_index_; }
    // 0..31; others are refused with an error.
    void set_material(unsigned material);
    unsigned get_material() const { return material_; }
    physics_contact_listener_t* get_listener() const { return listener_; }
    const placement_t& get_local_placement() const { return local_; }
    // Whether the set-up was given a local placement.
    bool has_local_placement() const { return has_local_; }
    void set_user_data(void* data) { user_data_ = data; }
    void* get_user_data() const { return user_data_; }
    void set_user_word(uint32_t word) { user_word_ = word; }
    uint32_t get_user_word() const { return user_word_; }
    void set_debug_draw_flag(int flag) { debug_draw_flag_ = flag; }
    int get_debug_draw_flag() const { return debug_draw_flag_; }
    // Game space: for a shape with an actor, from the actor's interpolated placement and
    // the local placement; for a free shape, the cache.
    vec3_t get_world_position();
    quat_t get_world_rotation();
    const placement_t& get_cached_placement() const { return cache_; }

    // Copies the arrays into blocks of the host's allocator and sets the mesh up with the
    // copies. An index count that is not a multiple of 3, an index at or past the vertex
    // count or arrays that cannot be copied are refused with an error: no geometry.
    bool set_trimesh(physics_actor_t* actor, const float* vertices, unsigned vertex_count, const uint32_t* indices,
                     unsigned index_count, uint32_t word, const placement_t* local);
    const float* get_mesh_vertices() const { return mesh_vertices_; }
    unsigned get_mesh_vertex_count() const { return mesh_vertex_count_; }
    const uint32_t* get_mesh_indices() const { return mesh_indices_; }
    unsigned get_mesh_index_count() const { return mesh_index_count_; }

    // Game-space set-ups: sizes and the local position are scaled into scene space.
    void set_sphere_world(physics_actor_t* actor, float radius, const placement_t* local);
    void set_ccylinder_world(physics_actor_t* actor, float length, float radius, const placement_t* local);
    void set_box_world(physics_actor_t* actor, const vec3_t& sizes, const placement_t* local);

    // Called by the scene that goes before the shape: forget the scene.
    void detach_from_scene() { scene_ = nullptr; }

    physics_shape_t(const physics_shape_t&) = delete;
    physics_shape_t& operator=(const physics_shape_t&) = delete;

protected:
    // The base set-up shared by the five kinds.
    void set_up(physics_actor_t* actor, physics_shape_type_t type, const placement_t* local);
    // Whether this shape's actor exists and sleeps.
    bool is_actor_sleeping();

    physics_contact_listener_t* listener_ = nullptr;
    float size_[4] = {};
    physics_scene_t* scene_ = nullptr;
    physics_actor_t* actor_ = nullptr;
    physics_shape_type_t type_ = PHYSICS_SHAPE_NONE;
    placement_t local_;
    bool has_local_ = false;
    int debug_draw_flag_ = 0;
    placement_t cache_;
    unsigned surface_index_ = 0;
    unsigned material_ = 0;
    float* mesh_vertices_ = nullptr;
    unsigned mesh_vertex_count_ = 0;
    uint32_t* mesh_indices_ = nullptr;
    unsigned mesh_index_count_ = 0;
    void* user_data_ = nullptr;
    uint32_t user_word_ = 0;
};

// Whether an index array can be drawn over vertex_count vertices: whole triangles, every
// index below the count.
bool physics_mesh_is_valid(const uint32_t* indices, unsigned index_count, unsigned vertex_count);

}  // namespace zelvo

#pragma GCC visibility pop
