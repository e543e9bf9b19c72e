/*
 * Supplies what the family's passes share for each draw: material lookup, the constant blend
 * colour and the fixed-function lights, fog, material and texture generation. The fixed state is
 * read from fx_values, which a pass fills in pre_parametrize, so that step has to run first for
 * the same proto. Vertex and fragment parametrization go through one helper that lends the proto a
 * resolved packet array while the shared pass runs. The packet lookups of a pass share its
 * warned_slots.
 */
#include "game/render/effects/vek4_effect.h"

#include "game/engine_api.h"
#include "game/render/effects/fx_steps.h"
#include "game/render/effects/fx_values.h"
#include "rendbase/r_context.h"
#include "rendbase/r_driver_enums.h"
#include "zxcore/log/message.h"
#include "zxshared/render/material.h"
#include "zxshared/render/parameter_packet.h"
#include "zxshared/render/r_light.h"
#include "zxshared/render/r_proto.h"

namespace zelvo {

ZX_UNIT_DEFINE_ABSTRACT_OWN_CLONE(vek4_effect_u);
ZX_UNIT_DEFINE_ABSTRACT_OWN_CLONE(vek4_effect_pass_u);

namespace {

constexpr uint32_t FIXED_FOG_MODE = 2;
constexpr unsigned TEXGEN_MODE_REFLECTION = 4;
constexpr unsigned ENV_TEXGEN_STAGE = 1;
constexpr float TRUCK_SPOT_CUTOFF = 90.0f;  // degrees

// Static storage lets fx_default_material and fx_draw_t hand out references to it that outlast a
// single draw.
const material_t default_material;

}  // namespace

unit_base_t* vek4_effect_u::clone() const
{
    v_abort_fail("Can not clone instance of abstract class vek4_effect_u.", __FILE__, __LINE__, __func__);
    return nullptr;
}

unit_base_t* vek4_effect_pass_u::clone() const
{
    v_abort_fail("Can not clone instance of abstract class vek4_effect_pass_u.", __FILE__, __LINE__, __func__);
    return nullptr;
}

const material_t& fx_default_material()
{
    return default_material;
}

namespace {

// Gives null both for a proto without a material and for an item of another kind, so callers need
// one test and may cast the locked data to material_t.
c_item_t* material_item_of(const r_proto_t& proto)
{
    return proto.material && is_material_item(proto.material) ? proto.material : nullptr;
}

}  // namespace

// Members initialise in declaration order, so held_ has its data before material is bound to it.
// If the lock yields no data, material refers to the module's default instead.
fx_draw_t::fx_draw_t(vek4_effect_pass_u& pass, const r_proto_t& drawn)
    : held_(material_item_of(drawn)),
      proto(drawn),
      packets(fx_packets_of(drawn, &pass.warned_slots, pass.get_descriptor()->get_name())),
      material(held_.get_data() ? *static_cast<const material_t*>(held_.get_data()) : default_material)
{}

uint32_t vek4_effect_pass_u::effect_flags() const
{
    return effect ? effect->flags : 0;
}

void fx_blend_material_color(r_context_t* context, const r_proto_t& proto)
{
    c_item_lock_t held(material_item_of(proto));
    const material_t* material = static_cast<const material_t*>(held.get_data());
    // Starts true, so a query that writes nothing still lets the blend colour be set.
    bool is_constant_blend = true;
    engine_api_table.gfx_query(context, R_QUERY_CONST_BLEND, &is_constant_blend);
    if (material && is_constant_blend) engine_api_table.gfx_blend_color(context, material->colors[0]);
}

// One vector carries both settings: source (0.5, 0.6, 0.7, 0.01) gives colour (0.5, 0.6, 0.7, 0)
// and density 0.01.
void fx_fixed_fog(r_context_t* context, const vec4_t& source)
{
    r_fog_t fixed;
    fixed.mode = FIXED_FOG_MODE;
    fixed.density = source.w;
    fixed.color = vec4_t(source.x, source.y, source.z, 0.0f);
    engine_api_table.gfx_fog(context, &fixed);
}

void vek4_effect_pass_u::render_state_parametrize(r_context_t* context, r_proto_t* proto)
{
    effect_pass_u::render_state_parametrize(context, proto);
    if (!proto) return;
    if (has_flag(VEK4_BLEND_COLOR)) fx_blend_material_color(context, *proto);
    // The blend colour above applies on every path, but a pass with neither fixed flag needs no
    // packets here and stops before resolving them.
    if (!fixed_fog && !fixed_vertex) return;
    const fx_packets_t packets = fx_packets_of(*proto, &warned_slots, get_descriptor()->get_name());
    if (fixed_fog) {
        const pp_fog_u* fog = packets.fog();
        // Any one of the three conditions selects black, including a missing fog packet. The
        // chosen vector also sets the density through its w.
        fx_fixed_fog(context, has_flag(VEK4_FOG_BLACK_MASK) || fog_to_black || !fog ? fx_values.black_fog_color
                                                                                    : fog->fog_data);
    }
    if (!fixed_vertex) return;
    r_light_t sun;
    sun.ambient = fx_values.sun_ambient;
    sun.diffuse = fx_values.sun_diffuse;
    sun.specular = fx_values.sun_specular;
    if (const vek4pp_scene_light_u* light = packets.scene_light()) {
        const vec4_t& d = light->es_direction;
        // The light's position points against the direction the light travels: (0, -1, 0, 0)
        // becomes (0, 1, 0, 0). Without the packet the position keeps what r_light_t starts with.
        sun.position = vec4_t(-d.x, -d.y, -d.z, -d.w);
    }
    engine_api_table.gfx_light(context, 0, &sun);

    r_light_t truck;
    // as_light replaces the whole record, so it has to come before the colours and cutoff below or
    // it would overwrite them.
    if (const vek4pp_truck_light_u* light = packets.truck_light()) truck = light->as_light();
    truck.ambient = fx_values.truck_ambient;
    truck.diffuse = fx_values.truck_diffuse;
    truck.specular = fx_values.truck_specular;
    truck.spot_cutoff = TRUCK_SPOT_CUTOFF;
    engine_api_table.gfx_light(context, 1, &truck);

    // no_specular wins when both flags are set; the factor is then 0, not 0.3.
    const float s = no_specular ? 0.0f : dim_specular ? 0.3f : 1.0f;
    r_fixed_material_t material;
    material.ambient = vec4_t(1.0f, 1.0f, 1.0f, 1.0f);
    material.diffuse = vec4_t(1.0f, 1.0f, 1.0f, 1.0f);
    material.specular = vec4_t(s, s, s, 1.0f);
    material.emission = vec4_t(0.0f, 0.0f, 0.0f, 0.0f);
    // The exponent travels in the w of the sun's specular colour, so code that scales that colour
    // must leave w alone.
    material.shininess = fx_values.sun_specular.w;
    engine_api_table._gfx_material(context, &material);
    if (color_material) engine_api_table.gfx_color_material(context, true);
    if (light_model_color) engine_api_table.gfx_light_model_color(context, true);
    if (env_texgen) {
        for (unsigned coordinate = 0; coordinate < 3; ++coordinate)
            engine_api_table.gfx_texgen(context, ENV_TEXGEN_STAGE, coordinate, TEXGEN_MODE_REFLECTION);
    }
}

void vek4_effect_pass_u::vertex_state_parametrize(r_context_t* context, r_proto_t* proto)
{
    parametrize_with_checked_packets(context, proto, true);
}

void vek4_effect_pass_u::fragment_state_parametrize(r_context_t* context, r_proto_t* proto)
{
    parametrize_with_checked_packets(context, proto, false);
}

void vek4_effect_pass_u::parametrize_with_checked_packets(r_context_t* context, r_proto_t* proto, bool is_vertex)
{
    // Without an array the shared pass reports the missing packets itself.
    if (!proto || !proto->parameter_packets) {
        if (is_vertex) {
            effect_pass_u::vertex_state_parametrize(context, proto);
        } else {
            effect_pass_u::fragment_state_parametrize(context, proto);
        }
        return;
    }
    // Resolved afresh for each call; the record has to outlive the shared pass's call below, which
    // reads the packets through checked.
    const fx_packets_t packets = fx_packets_of(*proto, &warned_slots, get_descriptor()->get_name());
    array_fixed_t<unit_base_t*, PP_SLOT_COUNT> checked;
    // Entries are appended in slot order without skipping nulls, because dropping one would shift
    // the later packets to wrong slots.
    for (unit_base_t* packet : packets.slots) checked.append(packet);
    array_t<unit_base_t*>* own = proto->parameter_packets;
    proto->parameter_packets = &checked;
    if (is_vertex) {
        effect_pass_u::vertex_state_parametrize(context, proto);
    } else {
        effect_pass_u::fragment_state_parametrize(context, proto);
    }
    // checked is a local array, so the proto must get its own array back before this returns or it
    // would keep a dangling pointer.
    proto->parameter_packets = own;
}

}  // namespace zelvo
