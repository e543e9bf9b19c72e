// The eight world effects.
//
// The concrete effects of the game's own family (game/render/effects/vek4_effect.h) with
// which the world is drawn: water, sky, and six material effects for one to three
// textures, with or without an environment reflection. Each is a pair: the effect class
// accepts its pass names and creates its pass class for them; the pass binds its
// attributes, uniforms and samplers once in init and computes its per-draw values in
// pre_parametrize. Effect files under "/effect/vek4" name these classes; every class is
// registered by vek4_effects_register (game/render/effects/vek4_effects.h).
//
// Pass names: "default" for every effect (a single pass, part 0); the triple-textured
// effects also take "arb1_1" and "nv1x_1" (part 1: the base texture) and "arb1_2" and
// "nv1x_2" (part 2: the further textures); the double-textured environment effect takes
// "arb1_1" and "arb1_2" alone. Any other name gives null.
#pragma once

#include <cstdint>

#include "game/render/effects/vek4_effect.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// Water: reflection, normal map and fog towards the horizon; its tile sizes and colours in the material's auxiliary vectors 0 to 3.
class vek4_water_u : public vek4_effect_u {
    ZX_UNIT(vek4_water_u, vek4_effect_u);

    effect_pass_u* create_pass(const string& pass_name) override;
};

class vek4_water_pass_u : public vek4_effect_pass_u {
    ZX_UNIT(vek4_water_pass_u, vek4_effect_pass_u);

    bool init(r_context_t* context) override;
    void pre_parametrize(const r_proto_t& proto) override;
};

// The sky: a base and an over texture, blended by the paint packet's colour.
class vek4_sky_u : public vek4_effect_u {
    ZX_UNIT(vek4_sky_u, vek4_effect_u);

    effect_pass_u* create_pass(const string& pass_name) override;
};

class vek4_sky_pass_u : public vek4_effect_pass_u {
    ZX_UNIT(vek4_sky_pass_u, vek4_effect_pass_u);

    bool init(r_context_t* context) override;
    void pre_parametrize(const r_proto_t& proto) override;
};

// Three textures (base, specular and reflection) with the environment on coordinate set 2 and a paint colour.
class vek4_triple_textured_env_u : public vek4_effect_u {
    ZX_UNIT(vek4_triple_textured_env_u, vek4_effect_u);

    effect_pass_u* create_pass(const string& pass_name) override;
};

class vek4_triple_textured_env_pass_u : public vek4_effect_pass_u {
    ZX_UNIT(vek4_triple_textured_env_pass_u, vek4_effect_pass_u);

    bool init(r_context_t* context) override;
    void pre_parametrize(const r_proto_t& proto) override;

    int32_t part = 0;  // 0 single pass; 1 and 2 the passes of a two-pass technique
};

// Three textures: base, mask and over.
class vek4_triple_textured_u : public vek4_effect_u {
    ZX_UNIT(vek4_triple_textured_u, vek4_effect_u);

    effect_pass_u* create_pass(const string& pass_name) override;
};

class vek4_triple_textured_pass_u : public vek4_effect_pass_u {
    ZX_UNIT(vek4_triple_textured_pass_u, vek4_effect_pass_u);

    bool init(r_context_t* context) override;
    void pre_parametrize(const r_proto_t& proto) override;

    int32_t part = 0;  // 0 single pass; 1 and 2 the passes of a two-pass technique
};

// A base texture and the environment reflection on coordinate set 1.
class vek4_double_textured_env_u : public vek4_effect_u {
    ZX_UNIT(vek4_double_textured_env_u, vek4_effect_u);

    effect_pass_u* create_pass(const string& pass_name) override;
};

class vek4_double_textured_env_pass_u : public vek4_effect_pass_u {
    ZX_UNIT(vek4_double_textured_env_pass_u, vek4_effect_pass_u);

    bool init(r_context_t* context) override;
    void pre_parametrize(const r_proto_t& proto) override;

    int32_t part = 0;  // 0 single pass; 1 and 2 the passes of a two-pass technique
};

// Two textures: base and over.
class vek4_double_textured_u : public vek4_effect_u {
    ZX_UNIT(vek4_double_textured_u, vek4_effect_u);

    effect_pass_u* create_pass(const string& pass_name) override;
};

class vek4_double_textured_pass_u : public vek4_effect_pass_u {
    ZX_UNIT(vek4_double_textured_pass_u, vek4_effect_pass_u);

    bool init(r_context_t* context) override;
    void pre_parametrize(const r_proto_t& proto) override;
};

// One base texture.
class vek4_single_textured_u : public vek4_effect_u {
    ZX_UNIT(vek4_single_textured_u, vek4_effect_u);

    effect_pass_u* create_pass(const string& pass_name) override;
};

class vek4_single_textured_pass_u : public vek4_effect_pass_u {
    ZX_UNIT(vek4_single_textured_pass_u, vek4_effect_pass_u);

    bool init(r_context_t* context) override;
    void pre_parametrize(const r_proto_t& proto) override;
};

// No texture: vertex colours lit.
class vek4_untextured_u : public vek4_effect_u {
    ZX_UNIT(vek4_untextured_u, vek4_effect_u);

    effect_pass_u* create_pass(const string& pass_name) override;
};

class vek4_untextured_pass_u : public vek4_effect_pass_u {
    ZX_UNIT(vek4_untextured_pass_u, vek4_effect_pass_u);

    bool init(r_context_t* context) override;
    void pre_parametrize(const r_proto_t& proto) override;
};

// Registers the eight pairs in bank, effect before pass, in the order untextured, single
// textured, double textured, double textured with environment, triple textured, triple
// textured with environment, sky, water. False at the first class the bank refuses (the
// bank says why); the classes after it are not registered.
bool vek4_world_effects_register(unit_bank_t& bank);

}  // namespace zelvo

#pragma GCC visibility pop
