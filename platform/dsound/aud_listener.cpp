/*
 * Keeps two copies of the listener's settings in the shared core: the one last given, which
 * aud_listener_get_all reports, and the one in effect, which the mixer reads. An immediate set
 * writes both, a deferred set only the first. The commit applies what was deferred before it
 * mixes, so the new frames already use it.
 */
#include "platform/dsound/aud_listener.h"

#include <cmath>

#include "platform/dsound/aud_detail.h"

namespace zelvo {

namespace {

constexpr float factor_max = 10.0f;

bool is_finite(const aud_vector_t& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool is_valid(const aud_listener_params_t& params)
{
    // NaN fails the range comparisons and infinity the upper bounds; distance_factor has no upper
    // bound, so it needs isfinite.
    return is_finite(params.position) && is_finite(params.velocity) && is_finite(params.front) &&
           is_finite(params.top) && std::isfinite(params.distance_factor) && params.distance_factor > 0.0f &&
           params.rolloff_factor >= 0.0f && params.rolloff_factor <= factor_max && params.doppler_factor >= 0.0f &&
           params.doppler_factor <= factor_max;
}

}  // namespace

void aud_listener_release(aud_listener_t* listener)
{
    delete listener;
}

aud_result_t aud_listener_set_all(aud_listener_t* listener, const aud_listener_params_t* params, uint32_t apply)
{
    if (!listener || !params || !is_valid(*params)) return AUD_INVALID_PARAM;
    if (apply != AUD_APPLY_IMMEDIATE && apply != AUD_APPLY_DEFERRED) return AUD_INVALID_PARAM;
    aud_core_t& core = *listener->core;
    core.given_listener = *params;
    // An immediate set also clears the flag, so it supersedes a deferred one that was still
    // waiting.
    core.has_deferred_listener = apply == AUD_APPLY_DEFERRED;
    if (apply == AUD_APPLY_IMMEDIATE) core.listener = *params;
    return AUD_OK;
}

aud_result_t aud_listener_get_all(aud_listener_t* listener, aud_listener_params_t* out)
{
    if (!out) return AUD_INVALID_PARAM;
    *out = aud_listener_params_t{{}, {}, {}, {}, 0.0f, 0.0f, 0.0f};
    if (!listener) return AUD_INVALID_PARAM;
    *out = listener->core->given_listener;
    return AUD_OK;
}

aud_result_t aud_listener_commit(aud_listener_t* listener)
{
    if (!listener) return AUD_INVALID_PARAM;
    aud_core_t& core = *listener->core;
    if (core.is_released) return AUD_UNINITIALISED;
    core.apply_deferred();
    core.pump();
    return AUD_OK;
}

}  // namespace zelvo
