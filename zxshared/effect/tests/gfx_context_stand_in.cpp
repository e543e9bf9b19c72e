/*
 * Turns each graphics call into a line of text in one file-wide state, which tests read back and
 * clear between runs. The functions have C linkage so that they can be found by their plain names.
 * Calls all pass through record, which keeps them in a single order across the different
 * operations.
 */
#include "zxshared/effect/tests/gfx_context_stand_in.h"

#include "zxshared/resource/c_item.h"

namespace zelvo::test {

namespace {

gfx_context_stand_in_t state;
// Lends only its address, which makes a distinct non-null context; nothing may read through the
// pointer.
char context_object;

std::string name_of(const c_item_t* item)
{
    return item ? item->get_name() : "null";
}

void record(r_context_t* context, const std::string& line)
{
    state.calls.push_back(context == test_context() ? line : "(another context) " + line);
}

}  // namespace

gfx_context_stand_in_t& gfx_context()
{
    return state;
}

void gfx_context_reset()
{
    // Empties the address table too, so a test must enter its addresses after the reset.
    state = gfx_context_stand_in_t();
}

r_context_t* test_context()
{
    return reinterpret_cast<r_context_t*>(&context_object);
}

}  // namespace zelvo::test

using namespace zelvo;
using namespace zelvo::test;

extern "C" {

void gfx_render_state(r_context_t* context, c_item_t* render_state)
{
    record(context, "render_state " + name_of(render_state));
}

void gfx_vertex_shader(r_context_t* context, c_item_t* program)
{
    record(context, "vertex_shader " + name_of(program));
}

void gfx_fragment_shader(r_context_t* context, c_item_t* program)
{
    record(context, "fragment_shader " + name_of(program));
}

void gfx_sampler_object(r_context_t* context, c_item_t* texture, c_item_t* fragment_program, int address)
{
    record(context,
           "sampler_object " + name_of(texture) + " " + name_of(fragment_program) + " " + std::to_string(address));
}

int gfx_uniform_address(r_context_t* context, c_item_t* program, const char* name)
{
    record(context, "uniform_address " + name_of(program) + " " + name);
    // Keyed by the item's name, not its pointer; a null program is looked up as "null".
    const auto found = state.addresses.find({name_of(program), name});
    return found == state.addresses.end() ? -1 : found->second;
}

void gfx_uniform(r_context_t* context, c_item_t* program, unsigned type, int address, const float* values)
{
    record(context, "uniform " + name_of(program) + " " + std::to_string(type) + " " + std::to_string(address));
    // Only the pointer is kept: the caller's values must still be alive when a test reads through
    // it.
    state.uniform_values.push_back(values);
}

void gfx_vertex_stream(r_context_t* context, const r_vertex_stream_t* streams)
{
    record(context,
           "vertex_stream " + std::to_string(streams->slot_count) + " " + std::to_string(streams->vertex_count));
    // Copied, so the description stays readable after the caller's own is gone.
    state.vertex_streams.push_back(*streams);
}

void gfx_index_stream(r_context_t* context, const r_index_stream_t* stream)
{
    record(context, "index_stream " + std::to_string(stream->index_count));
    state.index_streams.push_back(*stream);
}

}  // extern "C"
