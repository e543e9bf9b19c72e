// The graphics front end: the host's gfx_ exports.
//
// It keeps the table of registered graphics drivers (at most 4, in registration order),
// the current rendering device with the list of live geometry buffers attached to it, the
// pools of render protos and packets, the immediate cache of transient drawing (one block
// with a stack of fill marks, swept every frame), the pending screenshot callbacks, the
// desktop's video mode and the active flag. Almost every other export forwards its
// arguments unchanged to the named operation of the device, context or drawable it is
// given (rendbase's r_device_t, r_context_t, r_drawable_t) and returns the answer.
//
// gfx_register runs at start-up before the libraries load (their drivers register from
// dl_register); gfx_unregister at shutdown after the processes have died.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zxcore/image/hbmp.h"
#include "zxcore/math/mat_sq.h"
#include "zxcore/math/vec.h"
#include "zxcore/strings/string.h"
#include "zxshared/host_api/gfx_record.h"
#include "zxshared/render/gfx_path.h"

namespace zelvo {

class c_item_t;
class r_buffer_t;
class r_context_t;
class r_device_t;
class r_drawable_t;
class r_driver_t;
class r_packet_t;
class r_proto_t;
class unit_base_t;
struct gfx_mode_info_t;
struct oswindow_t;
struct r_fixed_material_t;
struct r_fog_t;
struct r_index_stream_t;
struct r_light_t;
struct r_vertex_stream_t;
struct rect_t;
struct viewport_t;
template <class T>
class array_t;

// Buffer kinds of gfx_alloc_buffer.
enum gfx_buffer_kind_t : int {
    GFX_BUFFER_DEFAULT = 0,
    GFX_BUFFER_VERTEX = 4,   // vertex data
    GFX_BUFFER_INDEX16 = 8,  // 16-bit index data
};

constexpr unsigned GFX_DRIVER_MAX = 4;               // registered drivers at a time
constexpr unsigned GFX_CAPTURE_MAX = 4;              // pending screenshot callbacks
constexpr size_t GFX_CACHE_FIRST_SIZE = 512 * 1024;  // bytes of the immediate cache at first

// Registers the host's graphics variables and the ".tga" loader of bitmaps (gfx_bitmap.h),
// empties the driver table, creates the default buffer and reads the desktop mode.
void gfx_register();
// Releases the default buffer and every buffer still live, the pools and the cache, and
// unregisters the loader and the variables.
void gfx_unregister();

// The immediate cache's size in bytes (0 before gfx_init_devices) and its marks.
size_t gfx_cache_size();
unsigned gfx_cache_depth();

extern "C" {

// Drivers and devices.
r_driver_t* gfx_driver_register(r_driver_t* driver);
void gfx_driver_unregister(r_driver_t* driver);
unsigned gfx_driver_count();
r_driver_t* gfx_driver_get(unsigned index);
r_driver_t* gfx_driver_enum(const string& name);
const char* gfx_driver_name(r_driver_t* driver);
unsigned gfx_device_count(r_driver_t* driver);
r_device_t* gfx_device_get(r_driver_t* driver, unsigned index);
r_device_t* gfx_device_enum(r_driver_t* driver, const string& name);
bool gfx_device_init(r_device_t* device);
void gfx_device_shutdown(r_device_t* device);
int gfx_device_get_hw_state(r_device_t* device);
void gfx_init_devices();
void gfx_shutdown_devices();

// The rendering device and the buffers.
r_device_t* gfx_set_rendering_device(r_device_t* device);
r_buffer_t* gfx_get_default_buffer();
r_buffer_t* gfx_alloc_buffer(int kind, int size);
void gfx_free_buffer(r_buffer_t* buffer);
// The kind and size a buffer was created with (the default buffer: 0 and 12), for the
// drivers that make its device copy.
int gfx_buffer_kind(const r_buffer_t* buffer);
int gfx_buffer_size(const r_buffer_t* buffer);

// The pools.
r_proto_t* gfx_alloc_proto();
void gfx_free_proto(r_proto_t* proto);
r_packet_t* gfx_alloc_packet();
void gfx_free_packet(r_packet_t* packet);

// The immediate cache.
void gfx_cache_sweep();
void* gfx_cache_alloc(unsigned size);
void gfx_cache_push();
void gfx_cache_pop();
// A transient proto for immediate geometry from the cache, or null (cache full, indices
// with a count of 0, or flags without a vertex format).
r_proto_t* gfx_cache_data(const gfx_cache_desc_t* desc);
// A transient textured quad (draw value 2) of the material over rect (left, right, top,
// bottom) showing source of the texture in colour; null when the cache is full or the
// material cannot be loaded. gfx_bitmap shows the whole texture (0, 1, 0, 1).
r_proto_t* gfx_sub_bitmap(c_item_t* material, const rect_t& rect, const rect_t& source, uint32_t colour);
r_proto_t* gfx_bitmap(c_item_t* material, const rect_t& rect, uint32_t colour);
// The UI's parameter packets that every transient proto carries: on first use (or after
// its unit died) a "ui_packet" unit of the engine unit system, whose class keeps its
// projection in its first 4 x 4 matrix attribute; every call sets that projection to the
// orthographic one of the current view: the view's own projection (gfx_view_projection)
// when it is orthographic, else that of its rectangle between its depths. Without the
// class the array stays empty (logged).
array_t<unit_base_t*>* ui_get_parameter_packet_array();

// Frames, hardware copies and settings.
void gfx_swapbuffers(r_context_t* context);
void gfx_hw_flush();
bool gfx_hw_load(c_item_t* item);
void gfx_hw_free(c_item_t* item);
int gfx_get_texture_detail();
float gfx_get_anisotropy_factor();
bool gfx_quirks_enabled();
int gfx_suggest_format(int format);
const gfx_desktop_mode_t* gfx_get_desktop_mode();
bool gfx_mode_current(void* ignored, uint32_t* record);
bool gfx_is_active();
void gfx_set_active(bool is_active);
void gfx_set_win_properties(void* ignored, unsigned width, unsigned height);
bool gfx_screen_capture(gfx_capture_fn callback);
void gfx_try_capture(r_context_t* context);
void* gfx_get_stats();
void* gfx_get_stats_cur();
void* _gfx_sprite();
void gfx_line_plain();
void gfx_line_strip();
void gfx_render_pool();

// Read from the objects.
r_device_t* gfx_get_device(r_context_t* context);
r_context_t* gfx_drawable_context(r_drawable_t* drawable);
float gfx_texel_offset(r_device_t* device);
void gfx_set_time(r_context_t* context, float time);
float gfx_get_time(r_context_t* context);
gfx_path_t gfx_get_path(r_context_t* context);
unsigned gfx_available_path_count(r_device_t* device);
gfx_path_t gfx_available_path(r_device_t* device, unsigned index);
bool gfx_is_path_available(r_device_t* device, gfx_path_t path);
void gfx_reset_stats(r_context_t* context);

// Forwarders to the device.
void gfx_begin_frame(r_device_t* device);
void gfx_end_frame(r_device_t* device);
void gfx_set_gamma(r_device_t* device, float gamma);
unsigned gfx_mode_count(r_device_t* device);
bool gfx_mode_get(r_device_t* device, unsigned index, gfx_mode_info_t* mode);
bool gfx_mode_init(r_device_t* device, int index, unsigned refresh, bool full_screen);
void gfx_mode_shutdown(r_device_t* device);
bool gfx_get_image(r_device_t* device, uint8_t* rgb, const rect_t* area);
bool gfx_pixelformat_choose(r_device_t* device, const uint8_t* request, uint32_t* format);
r_context_t* gfx_fbuffer_create(r_device_t* device, oswindow_t* window, uint32_t format);
r_drawable_t* gfx_drawable_create(r_device_t* device, int kind, c_item_t* item);
void gfx_fbuffer_destroy(r_context_t* context);
void gfx_drawable_destroy(r_drawable_t* drawable);
void gfx_drawable_get_size(r_drawable_t* drawable, unsigned* width, unsigned* height);
void gfx_drawable_begin_update(r_drawable_t* drawable, int target);
void gfx_drawable_end_update(r_drawable_t* drawable, int target);

// Forwarders to the context.
void gfx_reset_state(r_context_t* context);
void gfx_flush(r_context_t* context);
void gfx_begin_statechange(r_context_t* context);
void gfx_end_statechange(r_context_t* context);
void gfx_blend_func(r_context_t* context, unsigned source, unsigned destination);
void gfx_blend_color(r_context_t* context, const vec4_t& color);
void gfx_alpha_func(r_context_t* context, unsigned function, float reference);
void gfx_polygon_mode(r_context_t* context, unsigned mode);
void gfx_cull_mode(r_context_t* context, unsigned face);
void gfx_front_face(r_context_t* context, unsigned winding);
void gfx_color_mask(r_context_t* context, bool red, bool green, bool blue, bool alpha);
void gfx_depth_func(r_context_t* context, unsigned function);
void gfx_depth_mask(r_context_t* context, bool write);
void gfx_depth_range(r_context_t* context, float near, float far);
void gfx_depth_offset(r_context_t* context, float factor, float units);
void gfx_enable(r_context_t* context, unsigned capability);
void gfx_disable(r_context_t* context, unsigned capability);
void gfx_render_state(r_context_t* context, c_item_t* item);
void gfx_fog(r_context_t* context, const r_fog_t* fog);
void gfx_light(r_context_t* context, unsigned index, const r_light_t* light);
void _gfx_material(r_context_t* context, const r_fixed_material_t* material);
void gfx_color_material(r_context_t* context, bool on);
void gfx_light_model_color(r_context_t* context, bool on);
void gfx_light_model_local_viewer(r_context_t* context, bool on);
void gfx_query(r_context_t* context, int code, void* answer);
void gfx_clear_color(r_context_t* context, const vec4_t& color);
void gfx_clear_depth(r_context_t* context, float depth);
void gfx_clear(r_context_t* context, bool color, bool depth, bool stencil);
void gfx_texgen(r_context_t* context, unsigned stage, unsigned coordinate, unsigned mode);
void gfx_texgen_plane(r_context_t* context, unsigned stage, unsigned coordinate, unsigned space, const vec4_t& plane);
void gfx_sampler_object(r_context_t* context, c_item_t* texture, c_item_t* fragment_program, int address);
void gfx_vertex_shader(r_context_t* context, c_item_t* program);
void gfx_fragment_shader(r_context_t* context, c_item_t* program);
bool gfx_program_create(r_context_t* context, c_item_t* program, unsigned stage);
void gfx_program_use(r_context_t* context, c_item_t* program);
int gfx_uniform_address(r_context_t* context, c_item_t* program, const char* name);
void gfx_uniform(r_context_t* context, c_item_t* program, unsigned type, int address, const float* values);
void gfx_vertex_stream(r_context_t* context, const r_vertex_stream_t* streams);
void gfx_index_stream(r_context_t* context, const r_index_stream_t* stream);
void gfx_draw(r_context_t* context, uintptr_t code);
void gfx_viewport(r_context_t* context, const viewport_t* view);
void gfx_matrix_load(r_context_t* context, unsigned kind, const mat4_t* matrix);
void gfx_matrix_identity(r_context_t* context, unsigned kind);
void gfx_get_window_size(r_context_t* context, int* width, int* height);
void gfx_begin_update(r_context_t* context, gfx_path_t path);
void gfx_end_update(r_context_t* context);
void gfx_context_copy(r_context_t* context, r_context_t* source, unsigned what);
void* gfx_get_surface_object(r_context_t* context);

}  // extern "C"

}  // namespace zelvo
