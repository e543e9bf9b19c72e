// Passes of effects.
//
// A pass is one way through the graphics context for a drawn proto: it sets its render
// state and its vertex and fragment programs on the context, then parametrizes the context
// from the proto: texture samplers through its texture state (t_state.h), vertex and index
// streams from the proto's packets, and uniforms from the proto's parameter packets. The
// game derives its passes from effect_pass_u; a derived pass makes its bindings in init,
// once, against the programs its effect loaded for it (load_states), with vertex_attribute,
// vertex_uniform, fragment_uniform and texture_sampler. The game's shader library calls the
// *_set and *_parametrize operations per pass and proto, in the order it chooses.
//
// Every context operation goes through the host's gfx_ function of the same name, which
// hands it to the current graphics context.
#pragma once

#include <cstdint>

#include "zxcore/collections/arrays/arrays_dyn.h"
#include "zxcore/units/unit_declare.h"

namespace zelvo {

class c_item_t;
class effect_u;
class r_context_t;
class r_proto_t;
struct rfx_pass_t;

// Where a uniform's value lives.
struct effect_param_data_t {
    static constexpr int32_t NO_SLOT = -1;

    uint32_t type = 0;       // the value's kind and size, as the graphics driver defines them
    int32_t slot = NO_SLOT;  // a parameter packet of the proto's array, or NO_SLOT
    uintptr_t offset = 0;    // the byte offset in that packet; with NO_SLOT the value's address
};

// An attribute of the vertex program and the packet fibre that feeds it.
struct effect_attribute_binding_t {
    int32_t address;  // in the vertex program
    uint32_t fibre;
};

// A uniform of a program and where its value lives.
struct effect_uniform_binding_t {
    uint32_t address;  // in the program
    effect_param_data_t data;
};

// A sampler of the fragment program and the texture state binding behind it.
struct effect_sampler_binding_t {
    uint32_t address;  // in the fragment program
    uint32_t index;    // a binding of the texture state
};

// Class name "effect_pass", no attributes; created through an effect's create_pass, owned
// by the effect's pass list and destroyed with it. Its destroy lets the effect and the four
// state items go before destroying as every unit.
class effect_pass_u : public unit_t {
    ZX_UNIT(effect_pass_u, unit_t);

    // A pass binds at most this many attributes: the stream description has that many slots.
    static constexpr unsigned MAX_ATTRIBUTES = 16;

    ~effect_pass_u() override;

    // Per proto, before drawing: nothing in the base.
    virtual void render_state_parametrize(r_context_t* context, r_proto_t* proto);
    // Hands the texture of every sampler binding, for the proto, to the context; an empty
    // texture is handed over as null (no texture).
    virtual void texture_state_parametrize(r_context_t* context, r_proto_t* proto);
    // Hands the context the proto's vertex streams (one slot a bound attribute whose fibre
    // vertex packet 1, else vertex packet 0 has), its vertex count, its index stream and the
    // vertex uniforms' values. A fibre the proto lacks is left out with one warning in the
    // proto's life (flag R_PROTO_FIBRE_WARNED); so is a uniform whose packet slot the proto
    // has no packet array for. A uniform whose packet is missing or dead is left out.
    virtual void vertex_state_parametrize(r_context_t* context, r_proto_t* proto);
    // Hands the context the fragment uniforms' values, as the vertex uniforms above.
    virtual void fragment_state_parametrize(r_context_t* context, r_proto_t* proto);
    // Before the parametrize operations: nothing in the base.
    virtual void pre_parametrize(const r_proto_t& proto);
    // Makes the pass's bindings for the context: true in the base.
    virtual bool init(r_context_t* context);

    // gfx_render_state, gfx_vertex_shader and gfx_fragment_shader with the pass's items.
    void render_state_set(r_context_t* context, r_proto_t* proto) const;
    void vertex_state_set(r_context_t* context, r_proto_t* proto) const;
    void fragment_state_set(r_context_t* context, r_proto_t* proto) const;
    // Nothing: the textures are bound by texture_state_parametrize.
    void texture_state_set(r_context_t* context, r_proto_t* proto) const;

    // Binds the vertex program's attribute name to the packet fibre. False when the program
    // has no such attribute, when the binding cannot be stored, and when the pass already
    // binds MAX_ATTRIBUTES attributes (the first refused one is warned about, once a pass).
    bool vertex_attribute(r_context_t* context, const string& name, unsigned fibre);
    // Binds the vertex program's uniform name to a value; false when the program has no
    // such uniform (its address is -1 or -2) or the binding cannot be stored.
    bool vertex_uniform(r_context_t* context, const string& name, const effect_param_data_t& data);
    // The same for the fragment program.
    bool fragment_uniform(r_context_t* context, const string& name, const effect_param_data_t& data);
    // Binds the fragment program's sampler name to the texture state's binding of that
    // name. False, with an error, without a fragment program, when the program has no such
    // sampler, or when the texture state has no such binding (nor a special one of that
    // name); false without a word when the pass has no texture state.
    bool texture_sampler(r_context_t* context, const string& name);
    // Obtains the four state items the pass description names, each loaded now, holding a
    // reference on each (the items held before are released). False when any of them cannot
    // be had (its item stays null).
    bool load_states(const rfx_pass_t& description);

    // Holds effect (one reference), letting the one held before go.
    void set_effect(effect_u* owner);


    effect_u* effect = nullptr;         // the effect that owns the pass; counted, not owning
    c_item_t* render_state = nullptr;   // counted; each null until load_states
    c_item_t* texture_state = nullptr;  // a t_state_u resource
    c_item_t* vertex_program = nullptr;
    c_item_t* fragment_program = nullptr;
    array_dyn_t<effect_attribute_binding_t> attributes;
    array_dyn_t<effect_uniform_binding_t> vertex_uniforms;
    array_dyn_t<effect_uniform_binding_t> fragment_uniforms;
    array_dyn_t<effect_sampler_binding_t> samplers;
    bool is_attribute_limit_warned = false;  // the MAX_ATTRIBUTES warning was given

private:
    void release_items();
    void parametrize_uniforms(r_context_t* context, r_proto_t* proto, c_item_t* program,
                              const array_dyn_t<effect_uniform_binding_t>& uniforms) const;
};

}  // namespace zelvo
