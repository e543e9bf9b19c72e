/*
 * Defines an effect whose vertices carry a position, a colour and one texture coordinate, drawn
 * with one texture and a projection matrix read from a packet. The effect creates its pass by
 * name; the pass's init records the bindings and the fixed-fog choice, and
 * render_state_parametrize later acts on that choice, so init has to run first.
 */
#include <cstddef>

#include "game/engine_api.h"
#include "game/render/effects/generic/generic_effects.h"
#include "game/render/packets/packet_classes.h"
#include "game/render/shaderlib/shaderlib.h"
#include "rendbase/r_param.h"
#include "zxcore/math/matrix_kernels.h"
#include "zxshared/effect/effect_registry.h"

namespace zelvo {

ZX_UNIT_DEFINE(ui_u);
ZX_UNIT_DEFINE(ui_pass_u);

namespace {

constexpr unsigned UI_QUEUE = 2;
constexpr unsigned UI_SLOT_PROJECTION = 0;

}  // namespace

// Matches the whole name: anything but default gives a null pass.
effect_pass_u* ui_u::create_pass(const string& pass_name)
{
    return pass_name == string("default") ? create_pass_unit(ui_pass_u::unit_descriptor) : nullptr;
}

bool ui_pass_u::init(r_context_t* context)
{
    shaderlib_set_effect_queue(effect, UI_QUEUE);
    vertex_attribute(context, string("position"), GENERIC_FIBRE_POSITION);
    vertex_attribute(context, string("color"), GENERIC_FIBRE_COLOR);
    vertex_attribute(context, string("texcoord"), GENERIC_FIBRE_TEX_COORD_0);
    effect_param_data_t projection;
    projection.type = R_PARAM_FLOAT4X4;
    projection.slot = int32_t(UI_SLOT_PROJECTION);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
    // A byte offset within the packet at slot 0, unlike the identity matrix below.
    projection.offset = offsetof(ui_packet_u, projection);
#pragma GCC diagnostic pop
    vertex_uniform(context, string("p_matrix"), projection);
    texture_sampler(context, string("texture"));
    if (shd_uses_fixed_vertex_processing(r_effect_get_path())) {
        matrix_set_identity(&generic_values.ui_mv_matrix);
        effect_param_data_t identity;
        identity.type = R_PARAM_FLOAT4X4;
        // No slot is assigned here; offset holds the matrix's full address, so generic_values has
        // to stay in place while the binding is used.
        identity.offset = reinterpret_cast<uintptr_t>(&generic_values.ui_mv_matrix);
        vertex_uniform(context, string("mv_matrix"), identity);
    }
    fixed_fog = shd_uses_fixed_fog_processing(r_effect_get_path());
    return true;
}

void ui_pass_u::render_state_parametrize(r_context_t* context, r_proto_t* proto)
{
    effect_pass_u::render_state_parametrize(context, proto);
    if (fixed_fog) engine_api_table.gfx_fog(context, nullptr);
}

}  // namespace zelvo
