/*
 * Stands in for a rendering context by logging each operation with its arguments instead of
 * drawing. Most methods do nothing more; make_current() and render_state() also run the base
 * class. The queries about uniforms, window size and driver values answer from members of the
 * fake, and hw_load() and hw_free() keep the item's flag up to date. Methods with extra arguments
 * fill in the entry that add() or add_record() returns, before another call is logged.
 */
#include "rendbase/testing/fake_context.h"

#include "rendbase/r_param.h"
#include "zxshared/render/r_light.h"
#include "zxshared/render/r_stream.h"
#include "zxshared/render/viewport.h"
#include "zxshared/resource/c_item.h"

namespace zelvo {

namespace {

// Appends the four components behind the values already there, in index order.
void add_vec4(fake_call_t& call, const vec4_t& v)
{
    for (unsigned i = 0; i < 4; ++i) call.values.push_back(v[i]);
}

}  // namespace

bool fake_context_t::make_current()
{
    // Logged before the base class runs, so whatever the base logs in turn comes after this entry.
    calls.add("make_current");
    return r_context_t::make_current();
}

void fake_context_t::reset_state() { calls.add("reset_state"); }

void fake_context_t::blend_func(unsigned source, unsigned destination)
{
    // A double holds any 32-bit integer or float exactly, so values can be compared without a
    // tolerance.
    calls.add("blend_func").values = {double(source), double(destination)};
}

void fake_context_t::blend_color(const vec4_t& color) { add_vec4(calls.add("blend_color"), color); }

void fake_context_t::alpha_func(unsigned function, float reference)
{
    calls.add("alpha_func").values = {double(function), reference};
}

void fake_context_t::polygon_mode(unsigned mode) { calls.add("polygon_mode").values = {double(mode)}; }

void fake_context_t::cull_mode(unsigned face) { calls.add("cull_mode").values = {double(face)}; }

void fake_context_t::front_face(unsigned winding) { calls.add("front_face").values = {double(winding)}; }

void fake_context_t::color_mask(bool red, bool green, bool blue, bool alpha)
{
    // Booleans become 0 and 1: a mask without blue reads "color_mask(1, 1, 0, 1)".
    calls.add("color_mask").values = {double(red), double(green), double(blue), double(alpha)};
}

void fake_context_t::depth_func(unsigned function) { calls.add("depth_func").values = {double(function)}; }

void fake_context_t::depth_mask(bool write) { calls.add("depth_mask").values = {double(write)}; }

void fake_context_t::depth_range(float near, float far) { calls.add("depth_range").values = {near, far}; }

void fake_context_t::depth_offset(float factor, float units)
{
    calls.add("depth_offset").values = {factor, units};
}

void fake_context_t::enable(unsigned capability) { calls.add("enable").values = {double(capability)}; }

void fake_context_t::disable(unsigned capability) { calls.add("disable").values = {double(capability)}; }

void fake_context_t::render_state(c_item_t* item)
{
    // The item goes to objects, which to_string() leaves out: the text is "render_state()" for any
    // item, and a test of which item was used has to look at objects.
    calls.add("render_state").objects = {item};
    r_context_t::render_state(item);
}

// The fog is copied, so the caller may change it afterwards; a null pointer leaves record empty
// and shows as "fog(null)".
void fake_context_t::fog(const r_fog_t* fog) { calls.add_record("fog", fog); }

void fake_context_t::light(unsigned index, const r_light_t* light)
{
    // add_record() fills only the record fields, so the index can be set on the entry it returns:
    // "light(2)" with a light, "light(2, null)" without.
    calls.add_record("light", light).values = {double(index)};
}

void fake_context_t::material(const r_fixed_material_t* material) { calls.add_record("material", material); }

void fake_context_t::color_material(bool on) { calls.add("color_material").values = {double(on)}; }

void fake_context_t::light_model_color(bool on) { calls.add("light_model_color").values = {double(on)}; }

void fake_context_t::light_model_local_viewer(bool on)
{
    calls.add("light_model_local_viewer").values = {double(on)};
}

void fake_context_t::query(int code, void* answer)
{
    calls.add("query").values = {double(code)};
    // find() is used because indexing the map would add an empty answer for a code nobody
    // scripted.
    const auto scripted = query_answers.find(code);
    // The script decides how many bytes are written, so the caller's buffer must be at least as
    // large as the scripted answer. Without a script the buffer stays as the caller left it.
    if (scripted != query_answers.end() && answer)
        std::memcpy(answer, scripted->second.data(), scripted->second.size());
}

void fake_context_t::clear_color(const vec4_t& color) { add_vec4(calls.add("clear_color"), color); }

void fake_context_t::clear_depth(float depth) { calls.add("clear_depth").values = {depth}; }

void fake_context_t::clear(bool color, bool depth, bool stencil)
{
    // The order is colour, depth, stencil: clearing all but the stencil gives "clear(1, 1, 0)".
    calls.add("clear").values = {double(color), double(depth), double(stencil)};
}

void fake_context_t::texgen(unsigned stage, unsigned coordinate, unsigned mode)
{
    calls.add("texgen").values = {double(stage), double(coordinate), double(mode)};
}

void fake_context_t::texgen_plane(unsigned stage, unsigned coordinate, unsigned space, const vec4_t& plane)
{
    fake_call_t& call = calls.add("texgen_plane");
    // The assignment replaces the whole list, so it has to come before the plane is appended.
    // Stage 0, coordinate 1, space 2 and the plane (1, 0, 0, 5) give "texgen_plane(0, 1, 2, 1, 0,
    // 0, 5)".
    call.values = {double(stage), double(coordinate), double(space)};
    add_vec4(call, plane);
}

// Only logged: the fake neither holds back the calls that follow nor checks that an
// end_statechange() comes.
void fake_context_t::begin_statechange() { calls.add("begin_statechange"); }

void fake_context_t::end_statechange() { calls.add("end_statechange"); }

void fake_context_t::sampler_object(c_item_t* texture, c_item_t* fragment_program, int address)
{
    fake_call_t& call = calls.add("sampler_object");
    // Texture first, fragment program second; a null one still takes its place, so the positions
    // in objects are fixed.
    call.objects = {texture, fragment_program};
    call.values = {double(address)};
}

void fake_context_t::vertex_shader(c_item_t* program) { calls.add("vertex_shader").objects = {program}; }

void fake_context_t::fragment_shader(c_item_t* program) { calls.add("fragment_shader").objects = {program}; }

bool fake_context_t::program_create(c_item_t* program, unsigned stage)
{
    fake_call_t& call = calls.add("program_create");
    call.objects = {program};
    call.values = {double(stage)};
    // Creation succeeds for any item, null included, and leaves the item as it was.
    return true;
}

void fake_context_t::program_use(c_item_t* program) { calls.add("program_use").objects = {program}; }

int fake_context_t::uniform_address(c_item_t* program, const char* name)
{
    fake_call_t& call = calls.add("uniform_address");
    call.objects = {program};
    // A std::string must not be built from a null pointer, so a null name is logged and looked up
    // as the empty text.
    call.text = name ? name : "";
    const auto found = uniform_addresses.find(call.text);
    // A name that was not scripted answers -1, which is also how a test plays a uniform the
    // program lacks.
    return found == uniform_addresses.end() ? -1 : found->second;
}

void fake_context_t::uniform(c_item_t* program, unsigned type, int address, const float* values)
{
    fake_call_t& call = calls.add("uniform");
    call.objects = {program};
    call.values = {double(type), double(address)};
    // The type decides how many floats are read, so values must point at that many. For a type of
    // four floats the entry ends up with six numbers: type, address, then the four. A null pointer
    // leaves just the first two and shows no "null", as this is not logged as a record.
    const unsigned count = values ? r_param_type_floats(type) : 0;
    for (unsigned i = 0; i < count; ++i) call.values.push_back(values[i]);
}

// Unlike hw_free(), this leaves the item's flags alone.
void fake_context_t::drawable_hw_free(c_item_t* item) { calls.add("drawable_hw_free").objects = {item}; }

// Copies the bytes of one r_vertex_stream_t; a pointer inside it would be kept as an address,
// without the data behind it.
void fake_context_t::vertex_stream(const r_vertex_stream_t* streams) { calls.add_record("vertex_stream", streams); }

void fake_context_t::index_stream(const r_index_stream_t* stream) { calls.add_record("index_stream", stream); }

// The conversion to double is exact for codes up to 2 to the power of 53.
void fake_context_t::draw(uintptr_t code) { calls.add("draw").values = {double(code)}; }

void fake_context_t::flush() { calls.add("flush"); }

void fake_context_t::viewport(const viewport_t* view) { calls.add_record("viewport", view); }

void fake_context_t::matrix_load(unsigned kind, const mat4_t* matrix)
{
    // The text shows the kind alone; the elements of the matrix are found in the entry's record.
    calls.add_record("matrix_load", matrix).values = {double(kind)};
}

void fake_context_t::matrix_identity(unsigned kind) { calls.add("matrix_identity").values = {double(kind)}; }

bool fake_context_t::hw_load(c_item_t* item)
{
    calls.add("hw_load").objects = {item};
    // Sets the flag a real upload would, so code that checks it sees the item as loaded; the other
    // flags are kept. hw_free() clears the same bit.
    if (item) item->flags |= C_ITEM_HW_VALID;
    return true;
}

void fake_context_t::hw_free(c_item_t* item)
{
    calls.add("hw_free").objects = {item};
    if (item) item->flags &= ~C_ITEM_HW_VALID;
}

void fake_context_t::get_window_size(int* width, int* height)
{
    calls.add("get_window_size");
    // Either pointer may be null and is then skipped. The size handed out is not part of the log
    // entry.
    if (width) *width = window_width;
    if (height) *height = window_height;
}

void fake_context_t::begin_update(gfx_path_t path) { calls.add("begin_update").values = {double(path)}; }

void fake_context_t::end_update() { calls.add("end_update"); }

void fake_context_t::context_copy(r_context_t* source, unsigned what)
{
    fake_call_t& call = calls.add("context_copy");
    // Keeps the address of the source only; no state passes between the two contexts.
    call.objects = {source};
    call.values = {double(what)};
}

void* fake_context_t::get_surface_object()
{
    calls.add("get_surface_object");
    // There is no surface behind the fake, so callers get null each time.
    return nullptr;
}

}  // namespace zelvo
