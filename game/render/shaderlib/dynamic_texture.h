// Textures that are recomputed every frame.
//
// A dynamic texture (the procedural water texture) is listed with the shader library
// (shaderlib_add_updatable), which calls its update once a frame with the module guard's
// clock. Its owner creates and deletes it and takes it off the list before deleting it.
#pragma once

#include "zxcore/math/vec.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class dynamic_texture_t {
public:
    virtual ~dynamic_texture_t() = default;
    // Recomputes the texture for the time in seconds; nothing in the base.
    virtual void update(float time) { (void)time; }
    // Sets a parameter of the texture by code; the base ignores every code.
    virtual void set_parameter(unsigned code, float value)
    {
        (void)code;
        (void)value;
    }
    virtual void set_parameter(unsigned code, const vec3_t& value)
    {
        (void)code;
        (void)value;
    }
};

}  // namespace zelvo

#pragma GCC visibility pop
