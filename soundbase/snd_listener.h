// The listener record the host hands to its sound device every frame.
#pragma once

namespace zelvo {

// Where the listener is and how sound carries: position, orientation as a quaternion
// (w, x, y, z), velocity, then the distance, roll-off and Doppler factors (1.0 each).
struct snd_listener_t {
    float position[3] = {0.0f, 0.0f, 0.0f};
    float orientation[4] = {1.0f, 0.0f, 0.0f, 0.0f};
    float velocity[3] = {0.0f, 0.0f, 0.0f};
    float distance_factor = 1.0f;
    float rolloff_factor = 1.0f;
    float doppler_factor = 1.0f;
};

}  // namespace zelvo
