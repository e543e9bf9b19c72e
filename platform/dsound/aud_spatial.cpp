/*
 * Turns the relative place and motion of a listener and a source into channel gains and a playback
 * rate factor. aud_spatialise forms one offset from listener to source and its length, and passes
 * both to the balance and Doppler helpers, so the two always agree on direction. The functions
 * keep no state between calls. The helpers guard their own divisions, so a source exactly at the
 * listener needs no special case in the caller.
 */
#include "platform/dsound/aud_spatial.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zelvo {

namespace {

aud_vector_t minus(const aud_vector_t& a, const aud_vector_t& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

float dot(const aud_vector_t& a, const aud_vector_t& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

aud_vector_t cross(const aud_vector_t& a, const aud_vector_t& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float length(const aud_vector_t& v)
{
    return std::sqrt(dot(v, v));
}

// The balance of a source in direction offset (not normalised, length distance).
float balance(const aud_listener_params_t& listener, const aud_vector_t& offset, float distance)
{
    // The order of the operands sets the side: top (0, 1, 0) and front (0, 0, 1) give (1, 0, 0).
    // Swapping them would exchange left and right.
    const aud_vector_t right = cross(listener.top, listener.front);
    const float right_length = length(right);
    if (distance <= 0.0f || right_length <= 0.0f) return 0.0f;
    return std::clamp(dot(offset, right) / (distance * right_length), -1.0f, 1.0f);
}

// The Doppler factor of a source at offset from the listener (length distance).
float doppler(const aud_listener_params_t& listener, const aud_buffer_3d_params_t& source, const aud_vector_t& offset,
              float distance)
{
    if (distance <= 0.0f || listener.doppler_factor <= 0.0f) return 1.0f;
    const bool is_relative = source.mode == AUD_3D_MODE_HEAD_RELATIVE;
    // A distance factor of 2 halves this to 171.65 units per second, in the same units as the
    // velocities.
    const float speed_of_sound = AUD_SPEED_OF_SOUND / listener.distance_factor;
    const float scale = listener.doppler_factor / distance;
    // Along the line from the listener to the source.
    const float listener_towards = is_relative ? 0.0f : dot(listener.velocity, offset) * scale;
    // offset points away from the listener, so a source moving along it recedes; hence the minus.
    // At offset (0, 0, 10) with velocity z −34.33 this is +34.33, and the rate becomes 343.3 /
    // 308.97, about 1.11.
    const float source_towards = -dot(source.velocity, offset) * scale;
    const float numerator = speed_of_sound + listener_towards;
    const float denominator = speed_of_sound - source_towards;
    // At or above the speed of sound the quotient would be infinite or negative, and a negative
    // one would clamp to the minimum instead of the maximum.
    if (denominator <= 0.0f) return AUD_DOPPLER_MAX;
    return std::clamp(numerator / denominator, AUD_DOPPLER_MIN, AUD_DOPPLER_MAX);
}

}  // namespace

float aud_distance_gain(float distance, float min_distance, float max_distance, float rolloff)
{
    if (rolloff <= 0.0f) return 1.0f;
    // std::clamp needs ordered bounds, so a maximum below the minimum is raised to it.
    const float d = std::clamp(distance, min_distance, std::max(min_distance, max_distance));
    return min_distance / (min_distance + rolloff * (d - min_distance));
}

void aud_pan_gains(float p, float* left, float* right)
{
    // In double, so that the centre comes out at exactly 1 on both sides.
    const double angle = (std::clamp(p, -1.0f, 1.0f) + 1.0) * std::numbers::pi / 4.0;
    *left = std::min(1.0f, static_cast<float>(std::numbers::sqrt2 * std::cos(angle)));
    *right = std::min(1.0f, static_cast<float>(std::numbers::sqrt2 * std::sin(angle)));
}

aud_spatial_t aud_spatialise(const aud_listener_params_t& listener, const aud_buffer_3d_params_t& source)
{
    aud_spatial_t result;
    if (source.mode == AUD_3D_MODE_OFF) return result;
    const aud_vector_t offset =
        source.mode == AUD_3D_MODE_HEAD_RELATIVE ? source.position : minus(source.position, listener.position);
    const float distance = length(offset);
    result.distance_gain =
        aud_distance_gain(distance, source.min_distance, source.max_distance, listener.rolloff_factor);
    aud_pan_gains(balance(listener, offset, distance), &result.left, &result.right);
    result.left *= result.distance_gain;
    result.right *= result.distance_gain;
    result.pitch = doppler(listener, source, offset, distance);
    return result;
}

}  // namespace zelvo
