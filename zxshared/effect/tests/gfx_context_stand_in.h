// A recording stand-in for the graphics context operations of the host's front end.
//
// The test program exports gfx_render_state, gfx_vertex_shader, gfx_fragment_shader,
// gfx_sampler_object, gfx_uniform_address, gfx_uniform, gfx_vertex_stream and
// gfx_index_stream under the host's names, and the library binds them from the program as
// it binds the host. Each records its call, in order, as a line naming the items it was
// given (by their names, "null" for none); gfx_uniform_address answers from a table of
// program and name pairs (-1 for what the table lacks). The stream descriptions and the
// uniforms' value pointers are kept as given.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "zxshared/render/r_stream.h"

namespace zelvo {

class r_context_t;

namespace test {

struct gfx_context_stand_in_t {
    std::vector<std::string> calls;
    // (program item name, uniform or attribute name) -> address
    std::map<std::pair<std::string, std::string>, int> addresses;
    std::vector<r_vertex_stream_t> vertex_streams;
    std::vector<r_index_stream_t> index_streams;
    std::vector<const float*> uniform_values;
};

// The stand-ins' state; reset empties it.
gfx_context_stand_in_t& gfx_context();
void gfx_context_reset();
// The context every test draws on; a call with another context is recorded as such.
r_context_t* test_context();

}  // namespace test
}  // namespace zelvo
