/*
 * Places the box of falling particles before the camera and works out how they must shift when it
 * moves. The caller keeps the last centre, hands it over with the new one, and adds the resulting
 * step to positions stored relative to the centre.
 */
#include "game/world/environment/precipitation_box.h"

#include <algorithm>

#include "game/game_proc.h"
#include "zxcore/math/matrix_kernels.h"

namespace zelvo {

namespace {

const game_vertex_streams_t streams("precipitation",
                                    {{0, GAME_FORMAT_FLOAT3, &game_stream_fetch<&precipitation_stream_t::positions>},
                                     {3, GAME_FORMAT_UBYTE4_CONST, &game_stream_fetch<&precipitation_stream_t::colour>},
                                     {8, GAME_FORMAT_FLOAT2, &game_stream_fetch<&precipitation_stream_t::texcoords>}},
                                    &game_stream_count<&precipitation_stream_t::vertex_count>);

}  // namespace

const r_fibre_table_t<16>* precipitation_stream_table()
{
    return streams.get_table();
}

vec3_t precipitation_box_centre(const mat4_t& inverse, const vec3_t& half_extents)
{
    const vec3_t points[2] = {vec3_t(0, 0, -1), vec3_t(0, 0, 0)};
    vec3_t world[2];
    _mult_point_matrix_fast(world, points, inverse, 2, sizeof(vec3_t), sizeof(vec3_t));
    // The eye's own position cancels out here, leaving the view direction. At the origin looking
    // along -z, half extents of 10 put the centre at z = -11.
    const vec3_t forward = world[0] - world[1];
    return world[0] + vec3_t(forward.x * half_extents.x, forward.y * half_extents.y, forward.z * half_extents.z);
}

vec3_t precipitation_box_step(const vec3_t& previous, const vec3_t& centre, const vec3_t& half_extents)
{
    vec3_t step = previous - centre;
    // The limit is one full box length: with a half extent of 10, a camera jump of 500 gives a
    // step of 20.
    for (unsigned k = 0; k < 3; ++k) step[k] = std::clamp(step[k], -2.0f * half_extents[k], 2.0f * half_extents[k]);
    return step;
}

}  // namespace zelvo
