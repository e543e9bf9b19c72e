// The 3D listener of an output: where the 3D buffers are heard from.
//
// The listener belongs to the primary buffer and holds its place, velocity and
// orientation, and the factors of distance, roll-off and Doppler. Settings given with
// AUD_APPLY_DEFERRED, and the deferred settings of every 3D buffer of the system, wait
// until aud_listener_commit applies them all at once; the commit then mixes what the
// output wants, so calling it once a frame keeps the output fed.
//
// The handle comes from aud_buffer_get_listener and is released with aud_listener_release;
// it keeps the primary and the output alive.
#pragma once

#include <cstdint>

#include "platform/dsound/aud_buffer_3d.h"
#include "platform/dsound/aud_result.h"
#include "platform/dsound/aud_vector.h"

namespace zelvo {

struct aud_listener_t;

struct aud_listener_params_t {
    aud_vector_t position;               // units
    aud_vector_t velocity;               // units per second
    aud_vector_t front{0.0f, 0.0f, 1.0f};  // where the listener looks
    aud_vector_t top{0.0f, 1.0f, 0.0f};    // up from the listener's head; turned over, it swaps left and right
    float distance_factor = 1.0f;        // metres per unit, > 0: sets the speed of sound in units
    float rolloff_factor = 1.0f;         // 0 (no attenuation) to 10
    float doppler_factor = 1.0f;         // 0 (no Doppler) to 10
};

// Releases the handle; null is ignored.
void aud_listener_release(aud_listener_t* listener);

// Sets every listener setting, now or deferred (aud_apply_t). AUD_INVALID_PARAM for a
// value that is not finite or out of range or an unknown apply value.
aud_result_t aud_listener_set_all(aud_listener_t* listener, const aud_listener_params_t* params, uint32_t apply);

// The settings as last given, deferred ones included.
aud_result_t aud_listener_get_all(aud_listener_t* listener, aud_listener_params_t* out);

// Applies the deferred settings of the listener and of every 3D buffer of its system, then
// mixes what the output wants. AUD_UNINITIALISED when the system is released.
aud_result_t aud_listener_commit(aud_listener_t* listener);

}  // namespace zelvo
