// The generic effects: the user interface's effect and the dry effect.
//
// Beside the world effects (../world/world_effects.h) the game has two effect families of
// the effect folder "/effect/generic", derived straight from the shared effect and pass
// classes (zxshared/effect/effect.h):
//   - "ui": every window, text and image of the user interface. Texture times vertex
//     colour, drawn in shader-library queue 2 whatever its file's flags say, projected by
//     the matrix of the packet in slot 0, which for UI drawing is the host's UI packet
//     (ui_get_parameter_packet_array) and its orthographic projection.
//   - "dry": unlit coloured or textured geometry of the world, configured by its effect
//     file's flags (dry_effect_flag_t): vertex colours, a texture read through the vertex
//     coordinates, planar coordinates from world positions or a projection from the packet
//     in slot 3 (a drypp_texprojection_u or pp_projection_u), fog, queue and blend colour.
// Both accept the pass name "default" alone. shaderlib_startup registers the classes.
//
// The per-draw values the passes' uniforms point at (generic_values) are module-wide and
// hold for the draw in progress only, as the world effects' do (../fx_values.h).
#pragma once

#include <cstdint>

#include "zxcore/math/mat_sq.h"
#include "zxcore/math/vec.h"
#include "zxshared/effect/effect.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// The bits of a dry effect's flags (effect_u::flags, from its effect file).
enum dry_effect_flag_t : uint32_t {
    DRY_VERTEX_COLOR = 0x1,        // "v.color" is bound
    DRY_TEXTURED = 0x2,            // the sampler "texture"; "v.tex_coord_0" unless generated
    DRY_FOGGED = 0x10,             // fogged
    DRY_FOG_BLACK = 0x20,          // with DRY_FOGGED: towards black, density times 1
    DRY_FOG_BLACK_HALF = 0x40,     // likewise times 0.5 (both bits: 0.125)
    DRY_FOG_BLACK_MASK = 0x60,
    DRY_QUEUE_1 = 0x100,           // the protos go to shader-library queue 1
    DRY_TEXGEN = 0x1000,           // coordinate set 0 made from world positions
    DRY_PROJECTED = 0x2000,        // coordinate set 0 by the projection of the packet in slot 3
    DRY_QUEUE_2 = 0x10000,         // queue 2 (tested before DRY_QUEUE_1)
    DRY_BLEND_COLOR = 0x20000,     // the material's constant colour is the blend colour
};

// The vertex fibres of UI geometry and of the dry passes' attributes.
constexpr unsigned GENERIC_FIBRE_POSITION = 0;
constexpr unsigned GENERIC_FIBRE_COLOR = 3;
constexpr unsigned GENERIC_FIBRE_TEX_COORD_0 = 8;

// The packet slot a dry pass reads its projection from.
constexpr unsigned DRY_SLOT_PROJECTION = 3;

struct generic_values_t {
    mat4_t ui_mv_matrix;     // the identity, set by every UI pass's init
    mat4_t dry_mv_matrix;    // model, then camera
    mat4_t dry_mvp_matrix;   // model, camera, then projection
    vec4_t dry_black_fog_color;  // (0, 0, 0, density)
    vec4_t dry_gen_x, dry_gen_y;  // the planes of coordinate set 0
};

extern generic_values_t generic_values;

// Class "ui": creates a ui_pass_u for "default" (compared exactly), null for any other
// name. Created by the effect registry from an effect file.
class ui_u : public effect_u {
    ZX_UNIT(ui_u, effect_u);

    effect_pass_u* create_pass(const string& pass_name) override;
};

// Class "ui_pass", made by ui_u and owned by its pass list.
class ui_pass_u : public effect_pass_u {
    ZX_UNIT(ui_pass_u, effect_pass_u);

    // Queue 2; "position", "color" and "texcoord" on fibres 0, 3 and 8; "p_matrix" from the
    // slot 0 packet's projection; the sampler "texture"; on a fixed-vertex path "mv_matrix"
    // as the identity. True.
    bool init(r_context_t* context) override;
    // The shared pass's render state; on a fixed-fog path the fog off.
    void render_state_parametrize(r_context_t* context, r_proto_t* proto) override;

    bool fixed_fog = false;  // the path fogs in the fixed-function pipeline
};

// Class "dry": creates a dry_pass_u for "default", null for any other name.
class dry_u : public effect_u {
    ZX_UNIT(dry_u, effect_u);

    effect_pass_u* create_pass(const string& pass_name) override;
};

// Class "dry_pass", made by dry_u and owned by its pass list. The packets it reads: the
// camera in slot 0, the model in slot 1, the fog in slot 2 and the projection in slot 3;
// a packet that is missing, dead or of another class is not read (the values it gives are
// then zero and identity matrices, and a uniform bound to it is left out).
class dry_pass_u : public effect_pass_u {
    ZX_UNIT(dry_pass_u, effect_pass_u);

    // Binds by the effect's flags (see dry_effect_flag_t and the header above). True.
    bool init(r_context_t* context) override;
    // The model-view (and on the programmable path model-view-projection) matrix, the black
    // fog's density and the texture-generation planes for the proto.
    void pre_parametrize(const r_proto_t& proto) override;
    // The shared pass's render state, the blend colour (DRY_BLEND_COLOR) and, on a
    // fixed-fog path, the fog: off without DRY_FOGGED, else towards black or the fog
    // packet's colour.
    void render_state_parametrize(r_context_t* context, r_proto_t* proto) override;
    // The shared pass's, with the packets checked as above.
    void vertex_state_parametrize(r_context_t* context, r_proto_t* proto) override;
    void fragment_state_parametrize(r_context_t* context, r_proto_t* proto) override;

    bool has_flag(uint32_t bits) const { return effect && (effect->flags & bits) != 0; }

    bool fixed_fog = false;            // the path fogs in the fixed-function pipeline
    bool programmable_vertex = false;  // the path transforms in a vertex program

private:
    void parametrize_with_checked_packets(r_context_t* context, r_proto_t* proto, bool is_vertex);
};

// Registers ui_u, ui_pass_u and the UI packet class, then dry_u, dry_pass_u and the dry
// projection packet class, in bank. Each refused class is reported by the bank; the others
// are registered all the same.
void generic_effects_register(unit_bank_t& bank);

}  // namespace zelvo

#pragma GCC visibility pop
