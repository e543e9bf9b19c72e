// Shaders' named options.
//
// A shader carries a list of named options with unsigned values, which the effects that
// use it read by name.
#pragma once

#include <cstdint>

namespace zelvo {

struct r_shader_option_t {
    const char* name;
    uint32_t value;
    r_shader_option_t* next;  // null at the end of the list
};

struct r_shader_t {
    const char* name;
    r_shader_option_t* options;  // the first option, or null
};

// The value of the shader's first option named name (byte for byte); 0 for a null shader,
// and 0 with "[gfx] unknown shader option '%s' in shader '%s'" for a name it lacks.
uint32_t shd_get_option(const r_shader_t* shader, const char* name);

}  // namespace zelvo
