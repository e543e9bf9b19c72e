// Particle generators: the emitters of a particle set.
//
// `particle_gen_u` emits particles at a fixed rate from its place on its set (particle_set.h),
// moves, grows, fades and recolours them over their life, and draws each one as a copy of
// the first piece of a small model turned to the camera, all through one render proto.
//
// Emission: with particles_max_count n of at least 2 a particle is due every
// time_to_live / (n - 1) seconds, so no more than n live at once; with fewer the period is
// one second. The particles due in one frame are spread along the path the emitter moved
// since the last emission. Random draws come from the generator's own mt_random_t seeded
// 4357, so two generators made alike give the same particles.
//
// Geometry: one block from the host's mem_sys_alloc, sized when the set is attached for
// particles_max_count copies of the model's first piece: 24-byte vertices (position at 0,
// colour at 12, texture coordinates at 16) and then the 16-bit indices; the normal is one
// constant (0, 1, 0). The vertices are written in eye space each frame, so the proto draws
// with an eye-space packet array.
//
// In relative space the particles live in the generator's own frame and are drawn through
// its absolute placement; otherwise they live in the world.
#pragma once

#include <cstdint>

#include "game/render/particles/particle_ramp.h"
#include "game/render/support/mt_random.h"
#include "zxcore/collections/arrays/arrays_dyn.h"
#include "zxcore/collections/vdatalist.h"
#include "zxcore/geometry/matrix_node.h"
#include "zxcore/math/placement.h"
#include "zxcore/math/vec.h"
#include "zxcore/units/unit_declare.h"

namespace zelvo {
class r_packet_t;
class r_proto_t;
}  // namespace zelvo

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class model_template_u;
class particle_set_u;
class pp_array_t;

// One live particle.
struct particle_t {
    float life;           // seconds left
    float angle;          // about the view axis, radians
    float angle_speed;    // radians per second
    vec2_t size;          // x, y
    vec3_t velocity;      // per second
    vec3_t acceleration;  // per second squared
    vec3_t position;      // world (the generator's frame in relative space)
    float alpha;          // 0..1
    uint32_t color;       // alpha x 255 in the top byte, the ramp's colour below
};

// One vertex of the geometry block.
struct particle_vertex_t {
    float position[3];
    uint32_t color;
    float texcoord[2];
};
static_assert(sizeof(particle_vertex_t) == 24, "particle vertices are 24 bytes");

// Class "particle_gen", registered by the game-support layer. Owned by its set's gen_array;
// it owns its model, its particles, its geometry block and its proto.
class particle_gen_u : public unit_t {
    ZX_UNIT(particle_gen_u, unit_t);

    // The defaults of a new generator, its ramp built from them.
    explicit particle_gen_u(unit_system_t* system);

    // Hangs the generator's node under the set's at gen_pos, takes the emitter's place now
    // as its previous one and applies set_time_to_live (time_to_live).
    void attach(particle_set_u* set);
    // Stores the life and derives the emission period (above) and the reciprocal. A life
    // that is not a finite positive number is refused once with an error: the generator
    // then emits nothing.
    void set_time_to_live(float seconds);
    // Ages, moves and recolours the particles by dt seconds, then emits what is due (only
    // while emit is on). Nothing while the model is missing or dead.
    void update(float dt, bool emit);
    // Writes every particle's copy of the model in eye space and queues the proto when
    // anything was written.
    void render();
    // Sizes the geometry block for the model and particles_max_count (the old block freed)
    // and gives the proto the model's first material. No block without a live model. The
    // copies drawn are limited to what 16-bit indices reach (a warning once).
    void prepare_buffers();
    // The proto's parameter packet array (not owned).
    void set_packets(pp_array_t* packets);

    void _call_pre_load() override;
    bool _call_post_load() override;

    const uint32_t* get_ramp() const { return ramp_; }
    unsigned get_particle_count() const { return particles_.get_count(); }
    // The particles in list order (drawing order).
    const vdatalist_t& get_particles() const { return particles_; }
    r_proto_t* get_proto() const { return proto_; }
    const particle_vertex_t* get_vertices() const { return vertices_; }
    const uint16_t* get_indices() const { return indices_; }
    uint32_t get_vertex_count() const { return vertex_count_; }
    uint32_t get_index_count() const { return index_count_; }
    uint32_t get_drawn_capacity() const { return drawn_capacity_; }
    float get_period() const { return period_; }
    float get_timer() const { return timer_; }
    matrix_node_t& get_node() { return node_; }

    bool list_order_up = false;                  // true: a new particle is drawn last
    bool blend_alpha = true;                     // alpha decays by alpha_blend_coef^dt
    vec3_t gen_pos{0.0f, 0.0f, 0.0f};            // relative to the set
    float scale_acc = 1.0f;                      // size growth per second
    float live_rotation = 0.0f;                  // scale of the random rotation speed
    float alpha_blend_coef = 0.3f;               // alpha factor per second
    float base_alpha = 1.0f;                     // alpha of a new particle
    vec3_t flow_speed{0.0f, 1.0f, 0.0f};         // initial velocity, emitter frame
    vec3_t flow_speed_acc{0.0f, 6.0f, 0.0f};     // acceleration, emitter frame
    vec2_t particle_size{1.0f, 1.0f};            // initial size
    vec2_t particle_size_var{0.0f, 0.0f};        // relative variation of the size
    vec3_t particle_displacement{0.15f, 0.0f, 0.15f};  // the spawn box, emitter frame
    uint32_t color_multiplier = 0xFFFFFFFF;      // kept with the unit, not used
    array_dyn_t<int32_t> key_pos;                // five key positions, 0..255
    array_dyn_t<uint32_t> key_color;             // five key colours (three low bytes)
    float time_to_live = 3.0f;                   // mean life, seconds
    uint32_t particles_max_count = 25;           // most particles alive at once
    unit_base_t* model = nullptr;                // owned model_template_u
    bool relative_space = false;                 // particles in the generator's frame

    ~particle_gen_u() override;

private:
    model_template_u* live_model() const;
    // The emitter's placement: identity in relative space, the node's absolute one else.
    placement_t emitter_placement();
    void spawn(const vec3_t& at, const quat_t& rotation);
    void build_ramp();
    // Empties the particle list, frees the block and lets go of the proto.
    void release_geometry();
    void free_block();
    bool make_proto();

    uint32_t ramp_[PARTICLE_RAMP_SIZE] = {};
    vdatalist_t particles_;
    mt_random_t random_{4357};
    matrix_node_t node_;
    vec3_t previous_emitter_{0.0f, 0.0f, 0.0f};
    float timer_ = 0.0f;
    float period_ = 1.0f;
    float reciprocal_life_ = 0.0f;
    bool is_life_valid_ = true;
    bool has_warned_life_ = false;
    bool has_warned_indices_ = false;

    void* block_ = nullptr;
    particle_vertex_t* vertices_ = nullptr;
    uint16_t* indices_ = nullptr;
    uint32_t vertex_capacity_ = 0;
    uint32_t index_capacity_ = 0;
    uint32_t drawn_capacity_ = 0;  // particles the block holds
    uint32_t vertex_count_ = 0;
    uint32_t index_count_ = 0;
    r_proto_t* proto_ = nullptr;  // one reference

    friend struct particle_gen_streams_t;
};

}  // namespace zelvo

#pragma GCC visibility pop
