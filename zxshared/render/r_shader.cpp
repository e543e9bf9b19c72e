/*
 * Finds a shader option by walking the linked list; a missing name and a stored 0 return the same
 * value and differ only in the logged error.
 */
#include "zxshared/render/r_shader.h"

#include <cstring>

#include "zxcore/log/message.h"

namespace zelvo {

uint32_t shd_get_option(const r_shader_t* shader, const char* name)
{
    if (!shader) return 0;
    for (const r_shader_option_t* option = shader->options; option; option = option->next) {
        if (std::strcmp(option->name, name) == 0) return option->value;
    }
    error("[gfx] unknown shader option '%s' in shader '%s'", name, shader->name);
    return 0;
}

}  // namespace zelvo
