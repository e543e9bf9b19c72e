/*
 * Keeps a buffer's 3D settings on its voice in two copies. given_placement is what the caller last
 * set and is what the getter returns, while placement changes here only on an immediate set. A
 * deferred set raises has_deferred_placement instead, and the new values wait.
 */
#include "platform/dsound/aud_buffer_3d.h"

#include <cmath>

#include "platform/dsound/aud_buffer.h"
#include "platform/dsound/aud_detail.h"

namespace zelvo {

namespace {

constexpr uint32_t full_cone_degrees = 360;

bool is_finite(const aud_vector_t& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool is_valid(const aud_buffer_3d_params_t& params)
{
    // The comparisons alone would let an infinite max_distance through, hence the isfinite tests.
    // The mode is unsigned and its values run from 0 to 2, so one upper bound is enough.
    return is_finite(params.position) && is_finite(params.velocity) && is_finite(params.cone_orientation) &&
           params.inside_cone_angle == full_cone_degrees && params.outside_cone_angle == full_cone_degrees &&
           params.cone_outside_volume >= AUD_VOLUME_MIN && params.cone_outside_volume <= AUD_VOLUME_MAX &&
           std::isfinite(params.min_distance) && std::isfinite(params.max_distance) && params.min_distance > 0.0f &&
           params.max_distance >= params.min_distance && params.mode <= AUD_3D_MODE_OFF;
}

}  // namespace

void aud_buffer_3d_release(aud_buffer_3d_t* buffer_3d)
{
    delete buffer_3d;
}

aud_result_t aud_buffer_3d_set_all(aud_buffer_3d_t* buffer_3d, const aud_buffer_3d_params_t* params, uint32_t apply)
{
    if (!buffer_3d || !params || !is_valid(*params)) return AUD_INVALID_PARAM;
    if (apply != AUD_APPLY_IMMEDIATE && apply != AUD_APPLY_DEFERRED) return AUD_INVALID_PARAM;
    aud_voice_t& voice = *buffer_3d->voice;
    voice.given_placement = *params;
    // An immediate set also clears the flag, so it replaces a deferred set still waiting, and no
    // older values are left to commit.
    voice.has_deferred_placement = apply == AUD_APPLY_DEFERRED;
    if (apply == AUD_APPLY_IMMEDIATE) voice.placement = *params;
    return AUD_OK;
}

aud_result_t aud_buffer_3d_get_all(aud_buffer_3d_t* buffer_3d, aud_buffer_3d_params_t* out)
{
    if (!out) return AUD_INVALID_PARAM;
    *out = aud_buffer_3d_params_t{{}, {}, 0, 0, {}, 0, 0.0f, 0.0f, 0};
    if (!buffer_3d) return AUD_INVALID_PARAM;
    *out = buffer_3d->voice->given_placement;
    return AUD_OK;
}

}  // namespace zelvo
