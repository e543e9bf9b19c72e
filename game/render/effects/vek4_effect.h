// The bases of the game's own ("vek4") effect family.
//
// The game draws its world with effects derived from the shared effect classes
// (zxshared/effect/effect.h, effect_pass.h). An effect file names the effect class and,
// for the render path in use, one technique of passes, each with a pass name; the effect
// creates one pass object per pass name (create_pass). Every pass of the family binds its
// shader inputs once in init (fx_bind.h), computes its per-draw values before each draw in
// pre_parametrize (fx_compute.h) and, on render paths without programmable vertex
// processing or fog, sets the fixed-function lights, material, fog and texture generation
// in render_state_parametrize. The eight concrete effects are in world/world_effects.h.
#pragma once

#include <cstdint>

#include "game/render/effects/fx_packets.h"
#include "zxshared/effect/effect.h"
#include "zxshared/resource/c_item_lock.h"

namespace zelvo {
struct material_t;
}  // namespace zelvo

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// The bits of the effect flags (effect_u::flags, from the effect file) the family reads.
enum vek4_effect_flag_t : uint32_t {
    VEK4_FLAT = 0x1,              // no vertex normal where the effect says so; light colours flattened
    VEK4_PAINTABLE = 0x2,         // ambient and diffuse times the paint colour when it is used
    VEK4_FOG_BLACK = 0x4,         // fog towards black, density times 1
    VEK4_FOG_BLACK_HALF = 0x8,    // likewise, density times 0.5 (both bits: 0.125)
    VEK4_FOG_BLACK_MASK = 0xC,
    VEK4_QUEUE_1 = 0x10,          // the protos go to shader-library queue 1
    VEK4_TEXGEN_0 = 0x20,         // texture coordinate set 0 made from world positions
    VEK4_TEXGEN_1 = 0x40,         // set 1 likewise
    VEK4_TEXGEN_2 = 0x80,         // set 2 likewise
    VEK4_QUEUE_2 = 0x200,         // queue 2 (before VEK4_QUEUE_1)
    VEK4_BLEND_COLOR = 0x400,     // the material's constant colour is the blend colour
    VEK4_PAINT_FROM_PACKET = 0x800,  // the triple-textured environment paint from the paint packet
};

// The texture-generation bit of coordinate set 0, 1 or 2.
constexpr uint32_t vek4_texgen_flag(unsigned set)
{
    return set < 3 ? uint32_t(VEK4_TEXGEN_0) << set : 0u;
}

// The vertex fibres the passes bind their attributes to.
constexpr unsigned FX_FIBRE_POSITION = 0;      // "v.position"
constexpr unsigned FX_FIBRE_NORMAL = 2;        // "v.normal"
constexpr unsigned FX_FIBRE_COLOR = 3;         // "v.color"
constexpr unsigned FX_FIBRE_TEX_COORD_0 = 8;   // "v.tex_coord_0"; sets 1 and 2 follow

class vek4_effect_pass_u;

// What one draw reads: the proto, its packets as fx_packets_of resolves them and its
// material, held for the life of the record (a proto without a material, or whose material
// cannot be read, reads fx_default_material).
class fx_draw_t {
    c_item_lock_t held_;  // first: material refers to its data

public:
    fx_draw_t(vek4_effect_pass_u& pass, const r_proto_t& proto);
    fx_draw_t(const fx_draw_t&) = delete;
    fx_draw_t& operator=(const fx_draw_t&) = delete;

    const r_proto_t& proto;
    const fx_packets_t packets;
    const material_t& material;
};

// The material a draw without one reads: a new material_t's values.
const material_t& fx_default_material();

// Class "vek4_effect", abstract and never registered: clones are refused with "Can not
// clone instance of abstract class vek4_effect_u.". Concrete effects implement
// create_pass.
class vek4_effect_u : public effect_u {
    ZX_UNIT(vek4_effect_u, effect_u);
};

// Class "vek4_effect_pass", abstract and never registered; clones refused likewise. Made
// by a concrete effect's create_pass, owned by the effect's pass list.
class vek4_effect_pass_u : public effect_pass_u {
    ZX_UNIT(vek4_effect_pass_u, effect_pass_u);

    // The shared pass's render state, then: the material's constant colour as the blend
    // colour (VEK4_BLEND_COLOR, when the context answers capability 3 true); with fixed_fog
    // the fixed fog (mode 2) towards black or the fog packet's colour; with fixed_vertex
    // lights 0 (the sun) and 1 (the truck light), the fixed material, colour material, the
    // light model's colour control and texture generation on stage 1 (env_texgen).
    void render_state_parametrize(r_context_t* context, r_proto_t* proto) override;
    // The shared pass's, reading the packet slots as fx_packets_of resolves them.
    void vertex_state_parametrize(r_context_t* context, r_proto_t* proto) override;
    void fragment_state_parametrize(r_context_t* context, r_proto_t* proto) override;

    // Binding steps of init (fx_bind.cpp). Each binds by name; a name the pass's program
    // lacks is skipped. choose_queue is the first step of every init: queue 2 with
    // VEK4_QUEUE_2, else 1 with VEK4_QUEUE_1, else 0.
    void choose_queue();
    void bind_transform(r_context_t* context);
    void bind_sun(r_context_t* context);
    void bind_truck(r_context_t* context);
    void bind_fog(r_context_t* context);
    // Set 0, 1 or 2; only with that set's texture-generation bit.
    void bind_texgen(r_context_t* context, unsigned set);
    // Set 1 or 2.
    void bind_environment(r_context_t* context, unsigned set);
    // The attribute "v.<name>" on fibre, unless skip.
    void bind_attribute(r_context_t* context, const char* name, unsigned fibre, bool skip = false);

    // Per-draw steps of pre_parametrize (fx_compute.cpp), writing fx_values.
    void compute_transform(const fx_draw_t& draw);
    void compute_sun(const fx_draw_t& draw);
    void compute_truck(const fx_draw_t& draw);
    void compute_fog(const fx_draw_t& draw);
    void compute_texgen(const fx_draw_t& draw, unsigned set);
    void compute_environment(const fx_draw_t& draw, unsigned set);
    // The four steps every pass runs first: transform, sun, truck and fog.
    void compute_common(const fx_draw_t& draw);

    // The owning effect's flags; 0 without an effect.
    uint32_t effect_flags() const;
    bool has_flag(uint32_t bits) const { return (effect_flags() & bits) != 0; }

    // All false at construction; set by the binding steps and create_pass (fx_bind.h).
    bool fixed_fog = false;            // the path fogs in the fixed-function pipeline
    bool fixed_vertex = false;         // the path lights and transforms in the fixed pipeline
    bool programmable_vertex = false;  // the opposite, as bind_transform saw it
    bool color_material = false;       // fixed path: vertex colours drive the material
    bool light_model_color = false;    // fixed path: the light model's colour control
    bool env_texgen = false;           // fixed path: stage 1 generates reflection coordinates
    bool fog_to_black = false;         // the second pass of two fogs towards black
    bool no_specular = false;          // fixed material without specular
    bool dim_specular = false;         // fixed material with specular 0.3
    uint32_t warned_slots = 0;         // packet slots warned about (fx_packets.h)

private:
    void parametrize_with_checked_packets(r_context_t* context, r_proto_t* proto, bool is_vertex);
};

}  // namespace zelvo

#pragma GCC visibility pop
