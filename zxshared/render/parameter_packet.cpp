/*
 * Gives the packet classes their unit descriptors and attribute rows, sets the starting view of a
 * camera packet and enters the classes in a bank. The holder's attribute row points at a domain
 * that names the base packet's descriptor.
 */
#include "zxshared/render/parameter_packet.h"

#include "zxcore/geometry/projection.h"
#include "zxcore/log/message.h"
#include "zxcore/math/matrix_kernels.h"

namespace zelvo {

namespace {

const unit_attr_t<UNIT_ATTR_OWNED_UNIT_ARRAY> packets_domain = {&parameter_packet_u::unit_descriptor, false};

// The default view of a camera packet: a 4:3 rectangle seen with 60 degrees.
constexpr rect_t DEFAULT_RECT = {0.0f, 4.0f, 0.0f, 3.0f};
constexpr float DEFAULT_NEAR = 0.1f;
constexpr float DEFAULT_FAR = 500.0f;
constexpr float DEFAULT_FOV = 60.0f;

}  // namespace

ZX_UNIT_DEFINE(parameter_packet_u);

ZX_UNIT_DEFINE(parameter_packet_holder_u, ZX_UNIT_ATTR(packets, OWNED_UNIT_ARRAY, &packets_domain));

ZX_UNIT_DEFINE(pp_camera_u, ZX_UNIT_ATTR(projection, MAT4), ZX_UNIT_ATTR(matrix, MAT4), ZX_UNIT_ATTR(matrix_inv, MAT4));

pp_camera_u::pp_camera_u(unit_system_t* system) : parameter_packet_u(system)
{
    r_frustum_projection_matrix(&projection, DEFAULT_RECT, DEFAULT_NEAR, DEFAULT_FAR, DEFAULT_FOV);
    // The identity is its own inverse, so matrix and matrix_inv start as a matching pair.
    matrix_set_identity(&matrix);
    matrix_set_identity(&matrix_inv);
}

ZX_UNIT_DEFINE_ABSTRACT_OWN_CLONE(pp_model_u);

unit_base_t* pp_model_u::clone() const
{
    v_abort_fail("Can not clone instance of abstract class pp_model_u.", __FILE__, __LINE__, __func__);
    return nullptr;
}

ZX_UNIT_DEFINE(pp_fog_u, ZX_UNIT_ATTR(fog_data, VEC4));

bool parameter_packet_register_classes(unit_bank_t& bank)
{
    bool all = parameter_packet_holder_u::register_class(bank);
    // The call stands left of &&, so it runs even when all is already false; the other way round,
    // one refusal would skip the classes after it.
    all = pp_camera_u::register_class(bank) && all;
    all = pp_model_u::register_class(bank) && all;
    all = pp_fog_u::register_class(bank) && all;
    return all;
}

}  // namespace zelvo
