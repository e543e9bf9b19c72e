// The laws by which the mixer places a 3D buffer against the listener.
//
// - Distance: with d the distance clamped to [min, max], n the minimum distance and r the
//   listener's roll-off factor, the gain is n / (n + r · (d − n)): 1 up to n, and no
//   further fall beyond max. Roll-off 0 gives 1 everywhere.
// - Balance: right = normalise(top × front); p = dot(direction to the source, right) in
//   [−1, 1]; left = min(1, √2·cos((p + 1)π/4)), right = min(1, √2·sin((p + 1)π/4)), so a
//   source straight ahead plays at unity on both sides and one on the right only there.
//   A source at the listener, or a listener whose top and front are parallel, is centred.
// - Doppler: with c = 343.3 m/s over the distance factor (units per second) and the
//   velocities scaled by the Doppler factor, the rate is multiplied by (c + listener speed
//   towards the source) / (c − source speed towards the listener), clamped to 0.5..2.
// Head-relative buffers take their position and velocity as measured from the listener
// (the listener's own velocity then plays no part); buffers in AUD_3D_MODE_OFF get gain 1,
// no balance and no shift.
#pragma once

#include "platform/dsound/aud_buffer_3d.h"
#include "platform/dsound/aud_listener.h"

namespace zelvo {

// What the 3D settings make of a buffer: gains for the left and right output channels
// (distance included) and the factor of its playback rate.
struct aud_spatial_t {
    float distance_gain = 1.0f;
    float left = 1.0f;
    float right = 1.0f;
    float pitch = 1.0f;
};

// The speed of sound in metres per second.
constexpr float AUD_SPEED_OF_SOUND = 343.3f;
// The range of the Doppler factor of the rate.
constexpr float AUD_DOPPLER_MIN = 0.5f;
constexpr float AUD_DOPPLER_MAX = 2.0f;

// The distance gain at distance (units) of a buffer with the minimum and maximum
// distances, under the roll-off factor.
float aud_distance_gain(float distance, float min_distance, float max_distance, float rolloff);

// The left and right gains of balance p (−1 left, 0 centre, 1 right; clamped).
void aud_pan_gains(float p, float* left, float* right);

// The whole placement of a buffer against the listener.
aud_spatial_t aud_spatialise(const aud_listener_params_t& listener, const aud_buffer_3d_params_t& source);

}  // namespace zelvo
