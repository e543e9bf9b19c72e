// The game's parameter packet classes.
//
// Every drawn object of the game carries seven parameter packets (pp_array.h): the camera,
// its model matrix, the fog, the scene light, the truck's head light, the paint and the
// texture-coordinate matrices. The shared library gives the camera, fog and abstract model
// packets (zxshared/render/parameter_packet.h); this file declares the game's own. Their
// attributes are the keys of their unit files, and effect passes read the values by the
// member offsets the attribute rows record, so the members lie in attribute order.
//
// The "vek4pp_" classes hold the values only. The scene light, truck light and projection
// packets (scene_light.h, eye_space_packets.h) derive from them and keep world-space
// inputs from which they recompute the eye-space values whenever the camera changes.
#pragma once

#include "zxcore/math/mat_sq.h"
#include "zxcore/math/placement.h"
#include "zxcore/math/vec.h"
#include "zxshared/render/parameter_packet.h"
#include "zxshared/render/r_light.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// The model packet ("vek4pp_model"): the model's matrix, the identity in a new one.
class vek4pp_model_u : public pp_model_u {
    ZX_UNIT(vek4pp_model_u, pp_model_u);

    explicit vek4pp_model_u(unit_system_t* system);

    // matrix = the placement's matrix (placement_t::compute_matrix).
    virtual void set_placement(const placement_t& placement);
    // The model matrix, owned by the packet.
    virtual const mat4_t* get_matrix() const;

    mat4_t matrix;
};

// The sun-like light of a drawn object ("vek4pp_scene_light"). "es_direction" is the
// light's direction in eye space (w 0).
class vek4pp_scene_light_u : public parameter_packet_u {
    ZX_UNIT(vek4pp_scene_light_u, parameter_packet_u);

    vec4_t ambient{0.0f, 0.0f, 0.0f, 0.0f};
    vec4_t diffuse{0.7f, 0.7f, 0.7f, 0.0f};
    vec4_t specular{0.3f, 0.3f, 0.3f, 0.0f};
    vec4_t es_direction{0.0f, -1.0f, 0.0f, 0.0f};
    vec4_t environment{1.0f, 1.0f, 1.0f, 1.0f};
};

// The truck's head light as a spot light ("vek4pp_truck_light"), position and direction in
// eye space. The members from ambient to attenuation lie as a light description
// (r_light_t) followed by the attenuation, so the packet is handed to the fixed-function
// light as it is; the spot cut-off is no attribute and stays at 90 degrees.
class vek4pp_truck_light_u : public parameter_packet_u {
    ZX_UNIT(vek4pp_truck_light_u, parameter_packet_u);

    // The packet's light description (its members from ambient to the cut-off).
    const r_light_t& as_light() const { return *reinterpret_cast<const r_light_t*>(&ambient); }

    vec4_t ambient{0.0f, 0.0f, 0.0f, 0.0f};
    vec4_t diffuse{0.5f, 0.5f, 0.5f, 0.0f};
    vec4_t specular{0.1f, 0.1f, 0.1f, 0.0f};
    vec4_t position{0.0f, 0.0f, 0.0f, 1.0f};
    vec3_t spot_direction{0.0f, 0.0f, -1.0f};
    float spot_exponent = 1.0f;
    float spot_cutoff = 90.0f;  // degrees
    vec3_t attenuation{1.0f, 1.0f, 0.0f};
};

// The paint of a drawn object ("vek4pp_paint"): used only when use_color is set.
class vek4pp_paint_u : public parameter_packet_u {
    ZX_UNIT(vek4pp_paint_u, parameter_packet_u);

    vec4_t color{0.2f, 0.9f, 0.2f, 1.0f};
    bool use_color = false;
};

// The texture-coordinate matrices ("vek4pp_texcoordinate"), both the identity in a new one.
class vek4pp_texcoordinate_u : public parameter_packet_u {
    ZX_UNIT(vek4pp_texcoordinate_u, parameter_packet_u);

    explicit vek4pp_texcoordinate_u(unit_system_t* system);

    mat4_t matrix;
    mat4_t gen_matrix;
};

// The texture projection of the dry effect ("drypp_texprojection"): the matrix that maps
// eye space to the projected texture, the identity in a new one.
class drypp_texprojection_u : public parameter_packet_u {
    ZX_UNIT(drypp_texprojection_u, parameter_packet_u);

    explicit drypp_texprojection_u(unit_system_t* system);

    mat4_t gen_matrix;
};

// The user interface's packet ("ui_packet"): the projection of the UI's view, which the
// host's graphics front end writes into every packet it hands out (the first 4 x 4 matrix
// attribute of the class). The identity in a new one.
class ui_packet_u : public parameter_packet_u {
    ZX_UNIT(ui_packet_u, parameter_packet_u);

    explicit ui_packet_u(unit_system_t* system);

    mat4_t projection;
};

// Registers the five "vek4pp_" classes in bank, in the order of this file. False at the first
// one the bank refuses (it says why); the ones after it are not registered.
bool vek4_packet_classes_register(unit_bank_t& bank);

}  // namespace zelvo

#pragma GCC visibility pop
