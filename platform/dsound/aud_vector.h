// A point or direction of the audio layer's 3D space.
//
// The space is left-handed: x to the right, y up, z forward, in the caller's distance
// units (the listener's distance factor says how many metres one unit is).
#pragma once

namespace zelvo {

struct aud_vector_t {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

}  // namespace zelvo
