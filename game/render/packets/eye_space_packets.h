// Truck lights and texture projections that follow the camera.
//
// Both packets keep their input in world space and their output in the eye space of the
// main camera (pp_global_camera): a truck light ("pp_truck_light") its position and spot
// direction, a projection packet ("pp_projection") the matrix that maps eye space to its
// projected texture. Setting the input recomputes the output at once; apply_camera
// recomputes every live packet's output for the new camera (refresh_truck_lights,
// refresh_projections). Every live packet of each class is in one list in creation order
// from program start.
#pragma once

#include "game/render/packets/packet_classes.h"
#include "game/render/packets/unit_ref.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// Created like every unit, in the default unit system; registered by create_global_packets.
class pp_truck_light_u : public vek4pp_truck_light_u {
    ZX_UNIT(pp_truck_light_u, vek4pp_truck_light_u);

    explicit pp_truck_light_u(unit_system_t* system);
    ~pp_truck_light_u() override;

    // world_position = (position, 1), world_spot_direction = direction, then refresh.
    void set_position_direction(const vec3_t& position, const vec3_t& direction);
    // spot_direction = the world direction turned into eye space and normalised;
    // position = the world position in eye space, w 1.
    void refresh();

    vec4_t world_position{0.0f, 1.0f, 0.0f, 1.0f};
    vec3_t world_spot_direction{0.0f, -1.0f, 0.0f};

    packet_links_t<pp_truck_light_u> links;
};

// A projected texture's packet. Not registered: created from its descriptor.
class pp_projection_u : public drypp_texprojection_u {
    ZX_UNIT(pp_projection_u, drypp_texprojection_u);

    explicit pp_projection_u(unit_system_t* system);
    ~pp_projection_u() override;

    // Stores the world-to-texture matrix and recomputes gen_matrix = the main camera's
    // matrix_inv followed by it (mult_matrix_matrix(matrix_inv, world)).
    void set_projection(const mat4_t& world);
    // Recomputes gen_matrix from world_projection.
    void refresh();

    mat4_t world_projection;

    packet_links_t<pp_projection_u> links;
};

// refresh on every live truck light, then on every live projection packet, in list order.
void refresh_truck_lights();
void refresh_projections();

}  // namespace zelvo

#pragma GCC visibility pop
