/*
 * Keeps truck lights and texture projections in step with the main camera. Constructors link each
 * packet into a list held here and destructors unlink it, so the refresh functions at the end can
 * reach the packets when the camera changes. Setters store world-space input and recompute at
 * once; both routes end in the packet's own refresh, which reads the camera matrices kept by
 * global_packets.
 */
#include "game/render/packets/eye_space_packets.h"

#include "game/render/packets/global_packets.h"
#include "zxcore/math/matrix_kernels.h"
#include "zxcore/math/matrix_ops.h"

namespace zelvo {

namespace {

packet_list_t<pp_truck_light_u> truck_lights;
packet_list_t<pp_projection_u> projections;

// The translation sits in m[3], m[7] and m[11] and is scaled by w: with an identity matrix whose
// m[3] is 5, (1, 2, 3, 1) becomes (6, 2, 3).
vec3_t eye_space_point(const mat4_t& m, const vec4_t& p)
{
    return vec3_t{m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3] * p.w, m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7] * p.w,
                  m[8] * p.x + m[9] * p.y + m[10] * p.z + m[11] * p.w};
}

}  // namespace

ZX_UNIT_DEFINE(pp_truck_light_u);

pp_truck_light_u::pp_truck_light_u(unit_system_t* system) : vek4pp_truck_light_u(system)
{
    truck_lights.link(this);
}

pp_truck_light_u::~pp_truck_light_u()
{
    truck_lights.unlink(this);
}

void pp_truck_light_u::set_position_direction(const vec3_t& world, const vec3_t& direction)
{
    world_position = vec4_t(world, 1.0f);
    world_spot_direction = direction;
    refresh();
}

void pp_truck_light_u::refresh()
{
    const mat4_t& m = main_camera_matrix();
    spot_direction = eye_space_direction(m, world_spot_direction).xyz();
    position = vec4_t(eye_space_point(m, world_position), 1.0f);
}

ZX_UNIT_DEFINE(pp_projection_u);

pp_projection_u::pp_projection_u(unit_system_t* system) : drypp_texprojection_u(system)
{
    matrix_set_identity(&world_projection);
    projections.link(this);
}

pp_projection_u::~pp_projection_u()
{
    projections.unlink(this);
}

void pp_projection_u::set_projection(const mat4_t& world)
{
    world_projection = world;
    refresh();
}

void pp_projection_u::refresh()
{
    mult_matrix_matrix(&gen_matrix, main_camera_matrix_inv(), world_projection);
}

void refresh_truck_lights()
{
    // A released packet that an array still refers to stays linked until its destructor runs, so
    // is_alive has to filter it out.
    for (pp_truck_light_u* light = truck_lights.first(); light; light = light->links.next) {
        if (light->is_alive()) light->refresh();
    }
}

void refresh_projections()
{
    for (pp_projection_u* packet = projections.first(); packet; packet = packet->links.next) {
        if (packet->is_alive()) packet->refresh();
    }
}

}  // namespace zelvo
