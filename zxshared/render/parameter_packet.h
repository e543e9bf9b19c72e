// Parameter packets.
//
// Parameter packets carry the per-draw values that shaders read: camera matrices, fog,
// model values and whatever the game adds. Each packet is a unit whose attributes hold the
// values, so packets are created by class name, cloned, saved and loaded like any other
// data object. A proto points at an array of packet units (r_proto.h); a pass's uniform
// binding names a packet by its slot in that array and a value by the byte offset of the
// value's member in the packet, which is the offset its attribute row records
// (unit_attribute_t::offset), so a packet member needs no other description.
//
// The classes here are the base packet, the holder that owns a set of packets, and the
// library's three standard packets; the game derives its own (lights, paint, texture
// coordinates, model values) from them. parameter_packet_register_classes puts the
// library's classes into a bank (the library's own bank, common_usystem.h).
#pragma once

#include "zxcore/math/mat_sq.h"
#include "zxcore/math/vec.h"
#include "zxcore/units/unit_declare.h"

namespace zelvo {

// The base of every parameter packet (class "parameter_packet"): no values of its own.
class parameter_packet_u : public unit_base_t {
    ZX_UNIT(parameter_packet_u, unit_base_t);
};

// A set of packets that the holder owns (class "parameter_packet_holder"): "packets" is an
// array of owned parameter packets, null entries allowed. Destroying the holder destroys
// its packets; cloning it clones them.
class parameter_packet_holder_u : public unit_base_t {
    ZX_UNIT(parameter_packet_holder_u, unit_base_t);

    array_dyn_t<unit_base_t*> packets;
};

// The camera packet (class "pp_camera"): the projection, the world-to-eye matrix and its
// inverse. A new one projects a 4:3 rectangle (0, 4, 0, 3) with a 60-degree field of view,
// near 0.1 and far 500 (r_frustum_projection_matrix); both matrices are the identity.
class pp_camera_u : public parameter_packet_u {
    ZX_UNIT(pp_camera_u, parameter_packet_u);

    explicit pp_camera_u(unit_system_t* system);

    mat4_t projection;
    mat4_t matrix;
    mat4_t matrix_inv;
};

// The abstract base of model packets (class "pp_model"): no values of its own; it cannot
// be created, and cloning a class derived from it that does not clone itself is refused
// with "Can not clone instance of abstract class pp_model_u.".
class pp_model_u : public parameter_packet_u {
    ZX_UNIT(pp_model_u, parameter_packet_u);
};

// The fog packet (class "pp_fog"): "fog_data" is red, green, blue and density, 0.8, 0.2,
// 0.2, 0.0 in a new one.
class pp_fog_u : public parameter_packet_u {
    ZX_UNIT(pp_fog_u, parameter_packet_u);

    vec4_t fog_data{0.8f, 0.2f, 0.2f, 0.0f};
};

// Registers parameter_packet_holder_u, pp_camera_u, pp_model_u and pp_fog_u in bank, in
// this order (parameter_packet_u itself is not registered). False when one is refused
// (unit_bank_t::register_class logs why); the others are registered all the same.
bool parameter_packet_register_classes(unit_bank_t& bank);

}  // namespace zelvo
