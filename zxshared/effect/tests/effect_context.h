// The context the effect tests draw on: the driver base's recording fake, reached through
// the host's graphics front end (whose gfx_ functions hand every call to the context they
// are given), with its calls read back as lines that name the items they were given.
#pragma once

#include <string>
#include <vector>

#include "zxshared/render/r_stream.h"

namespace zelvo {

class fake_context_t;
class r_context_t;

namespace test {

class effect_context_t {
public:
    // The calls so far, one line each: "render_state /fx/base.rs", "vertex_shader <item>",
    // "fragment_shader <item>", "sampler_object <texture> <program> <address>",
    // "uniform_address <program> <name>", "uniform <program> <type> <address>",
    // "vertex_stream <slots used> <vertices>", "index_stream <indices>" ("null" for no item).
    std::vector<std::string> calls() const;
    // The records handed to vertex_stream and index_stream, and the values of each uniform,
    // in call order.
    std::vector<r_vertex_stream_t> vertex_streams() const;
    std::vector<r_index_stream_t> index_streams() const;
    std::vector<std::vector<float>> uniform_values() const;
    // Forgets the calls.
    void clear();
    // The address uniform_address answers for name (-1 for a name never set).
    void set_address(const std::string& name, int address);
    // The context itself, to hand to the passes.
    r_context_t* get();
};

// The fake context of the running test, made anew by reset.
effect_context_t& gfx_context();
void gfx_context_reset();
r_context_t* test_context();

}  // namespace test
}  // namespace zelvo
