// The 3D part of a mono secondary buffer: where it sounds from, against the listener.
//
// The mixer turns a 3D buffer's place into a gain and a left/right balance once per block
// (see aud_spatial.h for the laws) and its velocity into a Doppler shift of its rate.
// Settings given with AUD_APPLY_DEFERRED wait in a pending copy until the listener's
// aud_listener_commit; immediate ones take effect at the next mixing. Cones are not
// modelled: both cone angles must be 360.
//
// The handle comes from aud_buffer_get_3d and is released with aud_buffer_3d_release.
#pragma once

#include <cstdint>

#include "platform/dsound/aud_result.h"
#include "platform/dsound/aud_vector.h"

namespace zelvo {

struct aud_buffer_3d_t;

enum aud_3d_mode_t : uint32_t {
    AUD_3D_MODE_NORMAL = 0,         // position and velocity in world space
    AUD_3D_MODE_HEAD_RELATIVE = 1,  // position and velocity measured from the listener
    AUD_3D_MODE_OFF = 2,            // no attenuation, balance or Doppler
};

enum aud_apply_t : uint32_t {
    AUD_APPLY_IMMEDIATE = 0,  // at the next mixing
    AUD_APPLY_DEFERRED = 1,   // at the next aud_listener_commit
};

struct aud_buffer_3d_params_t {
    aud_vector_t position;                  // units
    aud_vector_t velocity;                  // units per second
    uint32_t inside_cone_angle = 360;       // degrees; only 360
    uint32_t outside_cone_angle = 360;      // degrees; only 360
    aud_vector_t cone_orientation{0.0f, 0.0f, 1.0f};
    int32_t cone_outside_volume = 0;        // hundredths of a decibel, -10000 to 0; unused
    float min_distance = 1.0f;              // units, > 0: full gain up to here
    float max_distance = 1000000000.0f;     // units, >= min_distance: no further attenuation
    uint32_t mode = AUD_3D_MODE_NORMAL;     // aud_3d_mode_t
};

// Releases the handle; null is ignored.
void aud_buffer_3d_release(aud_buffer_3d_t* buffer_3d);

// Sets every 3D setting, now or deferred (aud_apply_t). AUD_INVALID_PARAM for a value
// that is not finite or out of range, cone angles other than 360, or an unknown mode or
// apply value.
aud_result_t aud_buffer_3d_set_all(aud_buffer_3d_t* buffer_3d, const aud_buffer_3d_params_t* params, uint32_t apply);

// The settings as last given, deferred ones included.
aud_result_t aud_buffer_3d_get_all(aud_buffer_3d_t* buffer_3d, aud_buffer_3d_params_t* out);

}  // namespace zelvo
