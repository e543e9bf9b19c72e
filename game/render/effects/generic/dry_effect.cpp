/*
 * Turns a dry effect's flags into shader bindings once, in init, and refills the values behind
 * them for the proto being drawn. A binding points either at a member of a packet, found by slot
 * and offset at draw time, or at a fixed address in generic_values. Because those addresses are
 * shared by the whole module, pre_parametrize must run for a proto before its state is set, and
 * another proto's must not come in between. Packets pass through dry_packet before their members
 * are read, both by the arithmetic here and by the shared pass's uniform code.
 */
#include <cstddef>

#include "game/engine_api.h"
#include "game/render/effects/fx_steps.h"
#include "game/render/effects/generic/generic_effects.h"
#include "game/render/packets/packet_classes.h"
#include "game/render/packets/pp_array.h"
#include "game/render/shaderlib/shaderlib.h"
#include "rendbase/r_param.h"
#include "zxcore/collections/arrays/arrays_fixed.h"
#include "zxcore/math/matrix_kernels.h"
#include "zxcore/math/matrix_ops.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/effect/effect_registry.h"
#include "zxshared/render/material.h"
#include "zxshared/render/parameter_packet.h"
#include "zxshared/render/r_proto.h"
#include "zxshared/resource/c_item_lock.h"

namespace zelvo {

ZX_UNIT_DEFINE(dry_u);
ZX_UNIT_DEFINE(dry_pass_u);

namespace {

// The slots a dry pass reads and the class each packet must derive from.
constexpr unsigned DRY_SLOTS = DRY_SLOT_PROJECTION + 1;

const unit_descriptor_t& dry_slot_class(unsigned slot)
{
    // The default stands for slot 3, the projection, since callers ask only for slots below
    // DRY_SLOTS.
    switch (slot) {
    case PP_SLOT_CAMERA: return pp_camera_u::unit_descriptor;
    case PP_SLOT_MODEL: return vek4pp_model_u::unit_descriptor;
    case PP_SLOT_FOG: return pp_fog_u::unit_descriptor;
    default: return drypp_texprojection_u::unit_descriptor;
    }
}

// The proto's packet of slot when it is alive and of the slot's class, else null.
unit_base_t* dry_packet(const r_proto_t& proto, unsigned slot)
{
    const array_t<unit_base_t*>* array = proto.parameter_packets;
    // Arrays may be shorter than DRY_SLOTS or missing altogether, so the count is tested before
    // the slot is read.
    unit_base_t* packet = array && slot < array->get_count() ? array->get_data()[slot] : nullptr;
    // Derived classes pass as well as the class itself. The static casts of the callers and the
    // member offsets below rely on this test.
    if (!packet || !packet->is_alive() || !unit_system_t::inherits_from(packet->get_descriptor(), &dry_slot_class(slot)))
        return nullptr;
    return packet;
}

const mat4_t& identity()
{
    // Built on the first call and shared afterwards, so callers can take it by reference in place
    // of a missing packet's matrix.
    static const mat4_t m = [] {
        mat4_t i;
        matrix_set_identity(&i);
        return i;
    }();
    return m;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Offsets from the start of the packet object, to be used only with a packet of the class named,
// which dry_slot_class ties to the slot.
constexpr uintptr_t CAMERA_PROJECTION = offsetof(pp_camera_u, projection);
constexpr uintptr_t FOG_DATA = offsetof(pp_fog_u, fog_data);
constexpr uintptr_t GEN_MATRIX = offsetof(drypp_texprojection_u, gen_matrix);
#pragma GCC diagnostic pop

effect_param_data_t in_packet(unsigned type, unsigned slot, uintptr_t offset)
{
    effect_param_data_t data;
    data.type = type;
    data.slot = int32_t(slot);
    data.offset = offset;
    return data;
}

effect_param_data_t module_value(unsigned type, const void* value)
{
    effect_param_data_t data;
    data.type = type;
    // The slot keeps its default, which marks offset as a plain address. The value must therefore
    // outlive the binding, as the members of generic_values do.
    data.offset = reinterpret_cast<uintptr_t>(value);
    return data;
}

}  // namespace

effect_pass_u* dry_u::create_pass(const string& pass_name)
{
    return pass_name == string("default") ? create_pass_unit(dry_pass_u::unit_descriptor) : nullptr;
}

bool dry_pass_u::init(r_context_t* context)
{
    // Queue 2 wins when both bits are set: flags 0x10100 give queue 2, 0x100 gives 1 and neither
    // bit gives 0.
    shaderlib_set_effect_queue(effect, has_flag(DRY_QUEUE_2) ? 2 : has_flag(DRY_QUEUE_1) ? 1 : 0);
    vertex_attribute(context, string("v.position"), GENERIC_FIBRE_POSITION);
    if (has_flag(DRY_VERTEX_COLOR)) vertex_attribute(context, string("v.color"), GENERIC_FIBRE_COLOR);
    // has_flag is true when at least one of the given bits is set, so either way of generating
    // coordinates drops the vertex attribute.
    if (has_flag(DRY_TEXTURED) && !has_flag(DRY_TEXGEN | DRY_PROJECTED))
        vertex_attribute(context, string("v.tex_coord_0"), GENERIC_FIBRE_TEX_COORD_0);

    const gfx_path_t path = r_effect_get_path();
    programmable_vertex = !shd_uses_fixed_vertex_processing(path);
    if (programmable_vertex) {
        // A vertex program takes the whole product ready-made, while fixed processing needs
        // projection and model-view apart.
        vertex_uniform(context, string("transform.mvp_matrix"),
                       module_value(R_PARAM_FLOAT4X4, &generic_values.dry_mvp_matrix));
    } else {
        vertex_uniform(context, string("transform.p_matrix"),
                       in_packet(R_PARAM_FLOAT4X4, PP_SLOT_CAMERA, CAMERA_PROJECTION));
    }
    // With a vertex program the model-view matrix is bound only for fog or projected coordinates.
    // Flags 0x10 bind both matrices there, flags 0x1002 the product alone.
    if (!programmable_vertex || has_flag(DRY_FOGGED | DRY_PROJECTED))
        vertex_uniform(context, string("transform.mv_matrix"),
                       module_value(R_PARAM_FLOAT4X4, &generic_values.dry_mv_matrix));

    fixed_fog = shd_uses_fixed_fog_processing(path);
    // On a fixed-fog path the colour is set as render state instead, in render_state_parametrize.
    if (has_flag(DRY_FOGGED) && !fixed_fog) {
        fragment_uniform(context, string("fog_color"),
                         has_flag(DRY_FOG_BLACK_MASK)
                             ? module_value(R_PARAM_FLOAT4, &generic_values.dry_black_fog_color)
                             : in_packet(R_PARAM_FLOAT4, PP_SLOT_FOG, FOG_DATA));
    }
    if (has_flag(DRY_TEXGEN)) {
        vertex_uniform(context, string("texgen_0.gen_x"), module_value(R_PARAM_FLOAT4, &generic_values.dry_gen_x));
        vertex_uniform(context, string("texgen_0.gen_y"), module_value(R_PARAM_FLOAT4, &generic_values.dry_gen_y));
    }
    if (has_flag(DRY_PROJECTED))
        vertex_uniform(context, string("texgen_0.gen_matrix"),
                       in_packet(R_PARAM_FLOAT4X4, DRY_SLOT_PROJECTION, GEN_MATRIX));
    if (has_flag(DRY_TEXTURED)) texture_sampler(context, string("texture"));
    return true;
}

void dry_pass_u::pre_parametrize(const r_proto_t& proto)
{
    const pp_camera_u* camera = static_cast<const pp_camera_u*>(dry_packet(proto, PP_SLOT_CAMERA));
    const vek4pp_model_u* model = static_cast<const vek4pp_model_u*>(dry_packet(proto, PP_SLOT_MODEL));
    const mat4_t* model_matrix = model ? model->get_matrix() : nullptr;
    // The model matrix comes first and the camera second; swapping them gives another transform. A
    // missing packet counts as the identity.
    mult_matrix_matrix(&generic_values.dry_mv_matrix, model_matrix ? *model_matrix : identity(),
                       camera ? camera->matrix : identity());
    if (programmable_vertex)
        mult_matrix_matrix(&generic_values.dry_mvp_matrix, generic_values.dry_mv_matrix,
                           camera ? camera->projection : identity());
    // Only the two black bits are kept, so the comparisons below tell one bit from both.
    const uint32_t black = effect ? effect->flags & DRY_FOG_BLACK_MASK : 0;
    if (black) {
        const pp_fog_u* fog = static_cast<const pp_fog_u*>(dry_packet(proto, PP_SLOT_FOG));
        // With a fog density of 0.8, flags 0x30 give 0.8, 0x50 give 0.4 and 0x70 give 0.1.
        const float factor = black == DRY_FOG_BLACK_MASK ? 0.125f : black == DRY_FOG_BLACK_HALF ? 0.5f : 1.0f;
        generic_values.dry_black_fog_color = vec4_t(0.0f, 0.0f, 0.0f, (fog ? fog->fog_data.w : 0.0f) * factor);
    }
    if (has_flag(DRY_TEXGEN)) {
        vec3_t position(0.0f, 0.0f, 0.0f);
        // The inverse camera matrix takes the origin to the camera's place in the world, around
        // which the planes are laid.
        if (camera) mult_zero_matrix(&position, camera->matrix_inv);
        // The lock lives to the end of the block, past the last use of the material's data. An
        // item of another class is not locked, and the tile sizes then come from a default
        // material.
        c_item_lock_t held(proto.material && is_material_item(proto.material) ? proto.material : nullptr);
        const material_t* material = static_cast<const material_t*>(held.get_data());
        const vec4_t tiles = material ? material->aux[0] : material_t().aux[0];
        fx_texgen_planes(position, tiles, &generic_values.dry_gen_x, &generic_values.dry_gen_y);
    }
}

void dry_pass_u::render_state_parametrize(r_context_t* context, r_proto_t* proto)
{
    effect_pass_u::render_state_parametrize(context, proto);
    if (!proto) return;
    if (has_flag(DRY_BLEND_COLOR)) fx_blend_material_color(context, *proto);
    // Where a fragment program fogs, the colour travels as a uniform and the fog state is left
    // alone.
    if (!fixed_fog) return;
    if (!has_flag(DRY_FOGGED)) {
        // A null record turns the fog off.
        engine_api_table.gfx_fog(context, nullptr);
        return;
    }
    const pp_fog_u* fog = static_cast<const pp_fog_u*>(dry_packet(*proto, PP_SLOT_FOG));
    // The black colour is the one pre_parametrize computed, so that call has to come first for
    // this proto.
    fx_fixed_fog(context, has_flag(DRY_FOG_BLACK_MASK) || !fog ? generic_values.dry_black_fog_color : fog->fog_data);
}

void dry_pass_u::vertex_state_parametrize(r_context_t* context, r_proto_t* proto)
{
    parametrize_with_checked_packets(context, proto, true);
}

void dry_pass_u::fragment_state_parametrize(r_context_t* context, r_proto_t* proto)
{
    parametrize_with_checked_packets(context, proto, false);
}

void dry_pass_u::parametrize_with_checked_packets(r_context_t* context, r_proto_t* proto, bool is_vertex)
{
    // The shared pass reads packets straight through the bindings' slots and offsets, without
    // knowing their classes. It is therefore shown a temporary array in which each packet that
    // fails dry_packet is null.
    array_t<unit_base_t*>* own = proto ? proto->parameter_packets : nullptr;
    array_fixed_t<unit_base_t*, DRY_SLOTS> checked;
    if (own) {
        // dry_packet reads the proto's own array, so the swap has to wait until the loop is done.
        for (unsigned slot = 0; slot < DRY_SLOTS; ++slot) checked.append(dry_packet(*proto, slot));
        proto->parameter_packets = &checked;
    }
    if (is_vertex) {
        effect_pass_u::vertex_state_parametrize(context, proto);
    } else {
        effect_pass_u::fragment_state_parametrize(context, proto);
    }
    // The temporary array is a local, so the proto must get its own array back before returning.
    if (own) proto->parameter_packets = own;
}

}  // namespace zelvo
