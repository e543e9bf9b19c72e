// The end-to-end frame of the test plug-in.
//
// "tp_frame png" runs over five frames. The first registers a stand-in "ui_packet" class
// when the engine's bank has none (beside the game, the game's is used), the effect folder
// "/test/frame" of the mounted sample archive, starts the effects for the context on path
// 5, loads "/test/frame/frame.mat" (its effect "frame" is of this plug-in's class
// tp_frame_effect, its pass of class tp_frame_pass binds position, colour, texture
// coordinates, the UI projection and the sampler "tex") and gives the effect a queue. The
// next three each draw a frame: clear, a textured quad (gfx_bitmap) and a coloured
// triangle (gfx_cache_data) queued and rendered, the statistics read and logged. The third
// asks for a screenshot, which logs its size, the colours at five places and a digest of
// its pixels and is written as PNG to the native path png. The last stops the effects and lets go of all of it.
#include "host/tests/testplug/testplug_frame.h"

#include <cstring>
#include <string>

#include "rendbase/r_driver_enums.h"
#include "rendbase/r_param.h"
#include "zxcore/files/fs.h"
#include "zxcore/image/png_writer.h"
#include "zxcore/log/message.h"
#include "zxcore/math/mat_sq.h"
#include "zxcore/units/unit_declare.h"
#include "zxshared/console/cmd_record.h"
#include "zxshared/effect/effect.h"
#include "zxshared/effect/effect_registry.h"
#include "zxshared/host_api/gfx_record.h"
#include "zxshared/host_api/host_api.h"
#include "zxshared/render/material_unit.h"
#include "zxshared/render/r_proto.h"
#include "zxshared/render/r_queue.h"
#include "zxshared/render/view_stack.h"
#include "zxshared/render/viewport.h"
#include "zxshared/resource/c_item.h"

namespace zelvo {

// A stand-in for the UI's parameter packet, registered by the first "tp_frame" only when
// no "ui_packet" class is registered yet (the game's, when the game runs beside this
// plug-in): its projection.
class ui_packet_u : public unit_base_t {
    ZX_UNIT(ui_packet_u, unit_base_t);

public:
    mat4_t projection;
};

ZX_UNIT_DEFINE(ui_packet_u, ZX_UNIT_ATTR(projection, MAT4));

bool is_stand_in_registered = false;

// Where a packet's class keeps the projection: its first 4 x 4 matrix attribute, as the
// host's graphics front end finds it; 0 for none.
uint32_t projection_offset(const unit_base_t* packet)
{
    for (const unit_descriptor_t* d = packet->get_descriptor(); d; d = d->parent) {
        for (const unit_attribute_t* a = d->attributes; a && a->type != UNIT_ATTR_END; ++a) {
            if (a->type == UNIT_ATTR_MAT4) return a->offset;
        }
    }
    return 0;
}

// The test effect's pass: the UI's streams, its projection and one sampler.
class tp_frame_pass_u : public effect_pass_u {
    ZX_UNIT(tp_frame_pass_u, effect_pass_u);

public:
    bool init(r_context_t* context) override
    {
        array_t<unit_base_t*>* packets = host_api::ui_get_parameter_packet_array();
        if (!packets || packets->get_count() == 0) return false;
        const unit_base_t* packet = (*packets)[0];
        const uint32_t offset = packet ? projection_offset(packet) : 0;
        if (!offset) return false;
        effect_param_data_t projection;
        projection.type = R_PARAM_FLOAT4X4;
        projection.slot = 0;
        projection.offset = offset;
        // The fibres of the immediate cache: positions 0, colours 3, texture coordinates 8.
        return vertex_attribute(context, string("position"), 0) && vertex_attribute(context, string("colour"), 3) &&
               vertex_attribute(context, string("uv"), 8) &&
               vertex_uniform(context, string("projection"), projection) && texture_sampler(context, string("tex"));
    }
};

ZX_UNIT_DEFINE(tp_frame_pass_u);

class tp_frame_effect_u : public effect_u {
    ZX_UNIT(tp_frame_effect_u, effect_u);

public:
    effect_pass_u* create_pass(const string& pass_class) override
    {
        if (pass_class != string("tp_frame_pass")) return nullptr;
        return create_pass_unit(tp_frame_pass_u::unit_descriptor);
    }
};

ZX_UNIT_DEFINE(tp_frame_effect_u);

namespace {

constexpr unsigned REQUEST_LOADED = 7;  // loaded now, with a reference for the caller
constexpr int FRAMES = 3;
constexpr int CAPTURE_FRAME = 3;
constexpr int QUEUE = 7;  // the test plug-in's command queue

r_context_t* (*context_of)() = nullptr;
c_item_t* material = nullptr;
effect_u* effect = nullptr;
r_queue_t* queue = nullptr;
std::string png_path;  // the command's argument, kept

// Where the screenshot is looked at: inside the quad's four cells, and outside it.
struct probe_t {
    const char* name;
    int x, y;  // from the top-left corner
};
const probe_t PROBES[] = {
    {"top-left", 150, 150}, {"top-right", 250, 150}, {"bottom-left", 150, 250}, {"bottom-right", 250, 250},
    {"outside", 500, 400},
};

void on_capture(const hbmp_t* image)
{
    message("[testplug] capture %u x %u", unsigned(image->width), unsigned(image->height));
    const uint8_t* pixels = static_cast<const uint8_t*>(image->data);
    for (const probe_t& p : PROBES) {
        if (p.x >= image->width || p.y >= image->height) continue;
        const uint8_t* at = pixels + (size_t(p.y) * image->width + p.x) * 3;
        message("[testplug] capture %s %u %u %u", p.name, unsigned(at[0]), unsigned(at[1]), unsigned(at[2]));
    }
    // A digest of every pixel (32-bit FNV-1a), for comparing the written file with.
    uint32_t digest = 2166136261u;
    const size_t bytes = size_t(image->width) * image->height * 3;
    for (size_t i = 0; i < bytes; ++i) digest = (digest ^ pixels[i]) * 16777619u;
    message("[testplug] capture digest %08x", digest);
    file_t* file = fs_create(string(png_path.c_str()), FS_TYPE_NATIVE);
    const bool is_saved = file && png_simple_save(file, image);
    delete file;
    message("[testplug] capture %s", is_saved ? "saved" : "not saved");
}

// The window's view in pixels, y down as the UI draws.
viewport_t window_view(r_context_t* context)
{
    int width = 0, height = 0;
    host_api::gfx_get_window_size(context, &width, &height);
    viewport_t view;
    view.rect = {0.0f, float(width), 0.0f, float(height)};
    view.orthographic = true;
    view.ortho_rect = view.rect;
    view.near_distance = -1.0f;
    view.far_distance = 1.0f;
    return view;
}

bool start(r_context_t* context)
{
    // The passes find the UI's packet as they are made.
    const viewport_t view = window_view(context);
    gfx_view_reset();
    gfx_view_push(&view);
    r_effect_register_directory(string("/test/frame"));
    r_effect_init(context, GFX_PATH_ARB2);
    material = host_api::_mm_obtain_resource(REQUEST_LOADED, string("/test/frame/frame.mat"),
                                             &material_u::unit_descriptor, 0);
    effect = r_effect_get(string("frame"));
    gfx_view_pop();
    queue = gfx_queue_alloc();
    if (!material || !effect || !queue) {
        error("[testplug] the frame's material, effect or queue can not be had");
        return false;
    }
    effect->queue = queue;
    return true;
}

void stop()
{
    if (effect && effect->is_alive()) effect->queue = nullptr;
    effect = nullptr;
    if (queue) {
        gfx_queue_flush(queue);
        gfx_queue_free(queue);
    }
    queue = nullptr;
    if (material) material->release();
    material = nullptr;
    // The material's data holds the effect, whose class is this plug-in's: both go now.
    host_api::_mm_mem_free_all(-1, &material_u::unit_descriptor);
    r_effect_shutdown();
    r_effect_registry_stop();
    r_effect_registry_start();
}

void draw(r_context_t* context, int frame)
{
    r_device_t* device = host_api::gfx_get_device(context);
    const viewport_t view = window_view(context);
    host_api::gfx_begin_frame(device);
    host_api::gfx_begin_update(context, GFX_PATH_ARB2);
    gfx_view_reset();
    gfx_view_push(&view);
    host_api::ui_get_parameter_packet_array();  // the UI's projection of this view
    host_api::gfx_viewport(context, &view);
    host_api::gfx_reset_stats(context);
    host_api::gfx_clear_color(context, vec4_t(0.0f, 0.25f, 0.0f, 1.0f));
    host_api::gfx_clear(context, true, true, true);

    const rect_t quad = {100.0f, 300.0f, 100.0f, 300.0f};  // left, right, top, bottom
    if (r_proto_t* proto = host_api::gfx_bitmap(material, quad, 0xffffffffu)) {
        gfx_queue_proto(proto);
        proto->release();
    }
    const float positions[] = {400, 50, 0, 600, 50, 0, 500, 150, 0};
    const uint8_t colours[] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
    const float texcoords[] = {0, 0, 0, 0, 0, 0};
    gfx_cache_desc_t triangle;
    triangle.flags = GFX_CACHE_POSITIONS | GFX_CACHE_COLOURS | GFX_CACHE_TEXCOORDS;
    triangle.material = material;
    triangle.vertex_count = 3;
    triangle.positions = positions;
    triangle.colours = colours;
    triangle.texcoords = texcoords;
    if (r_proto_t* proto = host_api::gfx_cache_data(&triangle)) {
        gfx_queue_proto(proto);
        proto->release();
    }
    gfx_queue_render(context, queue);
    gfx_queue_flush(queue);
    if (frame == CAPTURE_FRAME) host_api::gfx_screen_capture(on_capture);

    host_api::gfx_end_update(context);
    host_api::gfx_end_frame(device);
    unsigned triangles = 0, vertices = 0, draws = 0;
    host_api::gfx_query(context, R_QUERY_TRIANGLES, &triangles);
    host_api::gfx_query(context, R_QUERY_VERTICES, &vertices);
    host_api::gfx_query(context, R_QUERY_DRAWS, &draws);
    message("[testplug] frame %d: %u triangles, %u vertices, %u draws", frame, triangles, vertices, draws);
    host_api::gfx_try_capture(context);
    host_api::gfx_swapbuffers(context);
    host_api::gfx_cache_sweep();
    gfx_view_pop();
}

int frame_handler(cmd_call_t* call)
{
    r_context_t* context = context_of ? context_of() : nullptr;
    if (!context || call->args.count != 2) return CMD_FAILED;
    const int step = call->step < 0 ? 0 : call->step;
    if (step == 0) {
        png_path = call->args[1].c_str();
        unit_bank_t* bank = host_api::get_engine_ubank ? host_api::get_engine_ubank() : nullptr;
        if (bank && !bank->get_descriptor(string("ui_packet"))) {
            is_stand_in_registered = bank->register_class(ui_packet_u::unit_descriptor);
        }
        if (!start(context)) {
            stop();
            return CMD_FAILED;
        }
        return 1;
    }
    if (step <= FRAMES) {
        draw(context, step);
        return step + 1;
    }
    stop();
    return CMD_DONE;
}

cmd_record_t frame_record = {"tp_frame", frame_handler};

}  // namespace

void tp_frame_register(r_context_t* (*context)())
{
    context_of = context;
    unit_bank_t* bank = host_api::get_engine_ubank ? host_api::get_engine_ubank() : nullptr;
    if (bank) {
        bank->register_class(tp_frame_effect_u::unit_descriptor);
        bank->register_class(tp_frame_pass_u::unit_descriptor);
    }
    host_api::_cmd_register_command(&frame_record, QUEUE);
}

void tp_frame_unregister()
{
    host_api::cmd_unregister_command(&frame_record);
    unit_bank_t* bank = host_api::get_engine_ubank ? host_api::get_engine_ubank() : nullptr;
    if (bank) {
        bank->unregister_class(tp_frame_pass_u::unit_descriptor);
        bank->unregister_class(tp_frame_effect_u::unit_descriptor);
        if (is_stand_in_registered) bank->unregister_class(ui_packet_u::unit_descriptor);
        is_stand_in_registered = false;
    }
    context_of = nullptr;
}

}  // namespace zelvo
