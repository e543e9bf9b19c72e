/*
 * Defines the attribute tables, identity defaults and registration of the game's packet classes.
 * Each table ties attribute names and types to the members through which unit files fill a packet
 * and effect passes read it. Constructors are written only for packets with matrices; the others
 * rely on the initialisers in their class. Compile-time checks guard the truck light's layout,
 * which as_light depends on.
 */
#include "game/render/packets/packet_classes.h"

#include <cstddef>

#include "zxcore/math/matrix_kernels.h"

namespace zelvo {

// The type given in a row has to match the member, since values are read through the recorded
// offset.
ZX_UNIT_DEFINE(vek4pp_model_u, ZX_UNIT_ATTR(matrix, MAT4));

vek4pp_model_u::vek4pp_model_u(unit_system_t* system) : pp_model_u(system)
{
    matrix_set_identity(&matrix);
}

void vek4pp_model_u::set_placement(const placement_t& placement)
{
    placement.compute_matrix(&matrix);
}

// The pointer refers to the live member, so a later set_placement shows through it, and it must
// not outlive the packet.
const mat4_t* vek4pp_model_u::get_matrix() const
{
    return &matrix;
}

ZX_UNIT_DEFINE(vek4pp_scene_light_u, ZX_UNIT_ATTR(ambient, VEC4), ZX_UNIT_ATTR(diffuse, VEC4),
               ZX_UNIT_ATTR(specular, VEC4), ZX_UNIT_ATTR(es_direction, VEC4), ZX_UNIT_ATTR(environment, VEC4));

ZX_UNIT_DEFINE(vek4pp_truck_light_u, ZX_UNIT_ATTR(ambient, VEC4), ZX_UNIT_ATTR(diffuse, VEC4),
               ZX_UNIT_ATTR(specular, VEC4), ZX_UNIT_ATTR(position, VEC4), ZX_UNIT_ATTR(spot_direction, VEC3),
               ZX_UNIT_ATTR(spot_exponent, REAL), ZX_UNIT_ATTR(attenuation, VEC3));

// The truck light's members from ambient on must lie as r_light_t does, with the
// attenuation right after it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
#define ZX_LIGHT_MEMBER_AT(member) \
    static_assert(offsetof(vek4pp_truck_light_u, member) - offsetof(vek4pp_truck_light_u, ambient) == \
                  offsetof(r_light_t, member))
// as_light reinterprets the memory from ambient on as an r_light_t, so a member moved, added or
// resized in between must fail to compile. Offsets are taken relative to ambient because the
// packet's base class comes before it.
ZX_LIGHT_MEMBER_AT(diffuse);
ZX_LIGHT_MEMBER_AT(specular);
ZX_LIGHT_MEMBER_AT(position);
ZX_LIGHT_MEMBER_AT(spot_direction);
ZX_LIGHT_MEMBER_AT(spot_exponent);
ZX_LIGHT_MEMBER_AT(spot_cutoff);
#undef ZX_LIGHT_MEMBER_AT
// Attenuation must start exactly where the r_light_t ends, with no gap or extra member after
// spot_cutoff.
static_assert(offsetof(vek4pp_truck_light_u, attenuation) - offsetof(vek4pp_truck_light_u, ambient) ==
              sizeof(r_light_t));
#pragma GCC diagnostic pop

ZX_UNIT_DEFINE(vek4pp_paint_u, ZX_UNIT_ATTR(color, VEC4), ZX_UNIT_ATTR(use_color, BOOL));

ZX_UNIT_DEFINE(vek4pp_texcoordinate_u, ZX_UNIT_ATTR(matrix, MAT4), ZX_UNIT_ATTR(gen_matrix, MAT4));

// The matrices have no initialisers in the class, so a new packet depends on this constructor for
// its identity values.
vek4pp_texcoordinate_u::vek4pp_texcoordinate_u(unit_system_t* system) : parameter_packet_u(system)
{
    matrix_set_identity(&matrix);
    matrix_set_identity(&gen_matrix);
}

ZX_UNIT_DEFINE(drypp_texprojection_u, ZX_UNIT_ATTR(gen_matrix, MAT4));

drypp_texprojection_u::drypp_texprojection_u(unit_system_t* system) : parameter_packet_u(system)
{
    matrix_set_identity(&gen_matrix);
}

ZX_UNIT_DEFINE(ui_packet_u, ZX_UNIT_ATTR(projection, MAT4));

ui_packet_u::ui_packet_u(unit_system_t* system) : parameter_packet_u(system)
{
    matrix_set_identity(&projection);
}

// The && chain stops at the first refusal, unlike create_packets, which carries on: if the truck
// light is refused, paint and texture coordinates are not attempted.
bool vek4_packet_classes_register(unit_bank_t& bank)
{
    return vek4pp_model_u::register_class(bank) && vek4pp_scene_light_u::register_class(bank) &&
           vek4pp_truck_light_u::register_class(bank) && vek4pp_paint_u::register_class(bank) &&
           vek4pp_texcoordinate_u::register_class(bank);
}

}  // namespace zelvo
