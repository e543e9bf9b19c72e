/*
 * Draws a needle image turned to an angle that follows a value. init() ties the material and sets
 * up a proto with one packet, whose vertex streams read the corner arrays straight from the gauge
 * object. The setters store only numbers; draw() turns them into a target angle, moves the shown
 * angle towards it, writes the rotated corners and queues the proto. Because the packet holds the
 * gauge's address, mem_move() has to renew it, and destroy() gives up the proto and the material.
 */
#include "game/ui/components/ui_comp_gauge.h"

#include <cstring>

#include "game/engine_api.h"
#include "game/game_evalue.h"
#include "game/render/support/vertex_streams.h"
#include "zxcore/math/matrix_kernels.h"
#include "zxshared/render/material.h"
#include "zxshared/render/r_proto.h"
#include "zxshared/render/r_queue.h"
#include "zxshared/resource/c_item.h"
#include "zxshared/resource/c_item_lock.h"

namespace zelvo {

namespace {

const uint8_t YES = 1;
const int32_t ZERO_TEXELS = 0;
// Together the defaults spread values from 0 to 100 over angles from -90 to 90, so a value of 50
// shows the needle unrotated.
const float DEFAULT_RANGE = 100.0f;
const float NO_VALUE = 0.0f;
const float DEFAULT_MAX = 90.0f;
const float DEFAULT_MIN = -90.0f;
// The proto's draw value of a strip of two triangles through the four corners.
const uintptr_t DRAW_STRIP = 1;
// The quad's height over the image's.
const float QUAD_HEIGHT = 1.1f;

// The count is the same for any packet: a strip of two triangles shares two of its corners and
// needs four.
unsigned count_corners(const r_packet_t*)
{
    return 4;
}

// Fibre 0 the positions, 3 the colours, 8 the texture coordinates, read from the gauge.
const game_vertex_streams_t gauge_streams("ui.comp.gauge",
                                          {{0, GAME_FORMAT_FLOAT3, &game_stream_fetch<&ui_comp_gauge_t::positions>},
                                           {3, GAME_FORMAT_UBYTE4, &game_stream_fetch<&ui_comp_gauge_t::colors>},
                                           {8, GAME_FORMAT_FLOAT2, &game_stream_fetch<&ui_comp_gauge_t::texcoords>}},
                                          &count_corners);

// Limits the angles given to set_min() and set_max(): 400 becomes 360 and -20 becomes 0.
float clamp_angle(float angle)
{
    return angle < 0.0f ? 0.0f : (angle > 360.0f ? 360.0f : angle);
}

}  // namespace

// clang-format off
ZX_EVALUE_TABLE(ui_comp_gauge_t, ui_view_t,
    ZX_EVALUE("smooth_move", smooth_move, game_ev_bool).defaults(&YES),
    ZX_EVALUE("yref_pos", yref_pos, game_ev_int).defaults(&ZERO_TEXELS),
    ZX_EVALUE("xref_pos", xref_pos, game_ev_int).defaults(&ZERO_TEXELS),
    ZX_EVALUE("material", material, game_ev_string).defaults("").changes(ZX_EV_AT(material_changed)),
    ZX_EVALUE("range", range, game_ev_real).defaults(&DEFAULT_RANGE),
    ZX_EVALUE("value", value, game_ev_real).defaults(&NO_VALUE),
    ZX_EVALUE("max", max, game_ev_real).defaults(&DEFAULT_MAX),
    ZX_EVALUE("min", min, game_ev_real).defaults(&DEFAULT_MIN));
// clang-format on

const level_list_t ui_comp_gauge_t::init_list = {&entity_t::init_list, 1, {0}};
// Adds level 0 to the entity's own levels; destroy() does this class's work there.
const level_list_t ui_comp_gauge_t::destroy_list = {&entity_t::destroy_list, 1, {0}};

const r_vertex_fibre_table_t& ui_comp_gauge_t::layout()
{
    return *gauge_streams.get_table();
}

ui_comp_gauge_t::ui_comp_gauge_t() = default;

// Covers a gauge whose level 0 destroy has not run; destroy() nulls proto, so it is not released
// twice.
ui_comp_gauge_t::~ui_comp_gauge_t()
{
    if (proto) proto->release();
}

const level_list_t* ui_comp_gauge_t::get_init_list()
{
    return &init_list;
}

const level_list_t* ui_comp_gauge_t::get_destroy_list()
{
    return &destroy_list;
}

const char* ui_comp_gauge_t::get_class_name()
{
    return "ui.comp.gauge";
}

// The old tie goes first and the new one is stored last, so every failure leaves the gauge without
// a material and draw() skips it. An empty name ends the same way but logs nothing. When the
// material is there but gives no size, the tie is kept with a size of 1 x 1.
void ui_comp_gauge_t::take_material()
{
    material_tie.reset();
    texture_width = 1;
    texture_height = 1;
    if (!material[0]) return;
    resource_tie_t<material_u> found = get_material(string(material));
    c_item_t* item = found.get_item();
    if (!item) {
        error("the needle material '%s' cannot be had; the gauge draws nothing", material);
        return;
    }
    c_item_lock_t access(item);
    const auto* data = static_cast<const material_t*>(access.get_data());
    // The stand-in of a missing file is no needle.
    if (!data || data->is_not_found) {
        error("the needle material '%s' cannot be had; the gauge draws nothing", material);
        return;
    }
    unsigned width = 0;
    unsigned height = 0;
    if (data->get_size(&width, &height, nullptr)) {
        texture_width = width;
        texture_height = height;
    }
    material_tie = found;
}

// During init() this runs before the proto exists, hence the test; init() hands the material over
// itself later. A failed lookup passes null on, so the proto does not keep the previous needle.
void ui_comp_gauge_t::update_material(unsigned mask)
{
    if (mask & UI_CHANGED_TEXT) {
        take_material();
        if (proto) proto->set_material(material_tie.get());
    }
    ui_view_t::changed(mask);
}

// A failed allocation is logged but still returns 0: the gauge lives on without a proto, and
// draw() returns early.
int ui_comp_gauge_t::init(int level)
{
    const int result = ui_view_t::init(level);
    if (result != 0 || level != 0) return result;
    update_material(UI_CHANGED_TEXT);
    r_packet_t* packet = engine_api_table.gfx_alloc_packet();
    // The proto is only requested once there is a packet, so on failure the packet is the only
    // thing to give back.
    proto = packet ? engine_api_table.gfx_alloc_proto() : nullptr;
    if (!packet || !proto) {
        error("the gauge's render packet cannot be had; it draws nothing");
        if (packet) packet->release();
        return 0;
    }
    packet->vertex_fibres = gauge_streams.get_table();
    // A plain address, through which the stream fetches reach positions, colors and texcoords;
    // mem_move() keeps it current.
    packet->data = this;
    packet->user_pointer = own_item;
    proto->set_vpacket(0, packet);
    proto->draw_value = DRAW_STRIP;
    proto->set_material(material_tie.get());
    // Drops only the local reference; the proto keeps the packet, which mem_move() later finds in
    // vpacket[0].
    packet->release();
    return 0;
}

// The proto lets go of the material before the gauge drops its reference to the proto, so a proto
// still held elsewhere no longer names it.
int ui_comp_gauge_t::destroy(int level)
{
    if (level == 0) {
        material_tie.reset();
        if (proto) {
            proto->set_material(nullptr);
            proto->release();
            proto = nullptr;
        }
    }
    return ui_view_t::destroy(level);
}

// After a move the packet would still point at the old place, and the streams would read their
// corners from there.
void ui_comp_gauge_t::mem_move(int delta)
{
    if (proto && proto->vpacket[0]) proto->vpacket[0]->data = this;
    ui_view_t::mem_move(delta);
}

// Picks up a new material name flagged by the evalue table; clearing the bit makes the lookup run
// once for each change.
void ui_comp_gauge_t::handler()
{
    ui_view_t::handler();
    if (material_changed & 4) {
        material_changed = static_cast<uint8_t>(material_changed & ~4);
        update_material(UI_CHANGED_TEXT);
    }
}

float ui_comp_gauge_t::set_min(float angle)
{
    const float previous = min;
    min = clamp_angle(angle);
    return previous;
}

float ui_comp_gauge_t::set_max(float angle)
{
    const float previous = max;
    max = clamp_angle(angle);
    return previous;
}

// The limit is the range at the time of the call, so a new range has to be set before a value that
// depends on it. With a range of 100, 130 is stored as 100 and -5 as 0. The result is the value
// held before.
float ui_comp_gauge_t::set_value(float new_value)
{
    const float previous = value;
    value = new_value < 0.0f ? 0.0f : (new_value > range ? range : new_value);
    return previous;
}

float ui_comp_gauge_t::set_range(float new_range)
{
    const float previous = range;
    range = new_range;
    return previous;
}

uint32_t ui_comp_gauge_t::set_color(uint32_t new_color)
{
    color = new_color;
    return color;
}

// The flag stays up until a draw gets as far as the angle, so a jump made while the gauge is
// hidden still takes effect when it is shown.
float ui_comp_gauge_t::jump_to_value(float new_value)
{
    const float previous = set_value(new_value);
    jump = 1;
    return previous;
}

// Linear between min and max: with -90, 90 and a range of 100, a value of 25 gives -90 + 180 * 25
// / 100 = -45. If max is below min the needle simply turns the other way.
float ui_comp_gauge_t::target_angle() const
{
    // A range that is not positive has no proportion: the needle rests at min.
    if (!(range > 0.0f)) return min;
    return min + (max - min) * value / range;
}

void ui_comp_gauge_t::draw(r_queue_t* queue)
{
    // Leaving here changes neither the shown angle nor the jump flag, so a smooth needle resumes
    // from where it was last drawn.
    if (!queue || !proto || !material_tie || !is_visible()) return;
    proto->parameter_packets = engine_api_table.ui_get_parameter_packet_array();

    const float w = static_cast<float>(texture_width);
    const float h = static_cast<float>(texture_height);
    const float xr = static_cast<float>(xref_pos);
    const float yr = static_cast<float>(yref_pos);
    // The corners are placed around the reference point, which becomes the origin and so the
    // pivot. A 32 x 128 image with xref_pos 16 and yref_pos 100 spans x from -16 to 16 and y from
    // 100 down to -40.8, its height being 1.1 * 128 = 140.8. The order is top left, top right,
    // bottom left, bottom right, as the strip needs.
    const vec3_t corners[4] = {
        {-xr, yr, 0.0f}, {w - xr, yr, 0.0f}, {-xr, yr - QUAD_HEIGHT * h, 0.0f}, {w - xr, yr - QUAD_HEIGHT * h, 0.0f}};

    const float target = target_angle();
    // The step grows with the time since the last frame and is cut off at the target, so the
    // needle cannot overshoot. From 40 towards 45, a step of 2 gives 42 and a step of 8 gives 45.
    // The angle moves along the number line and does not wrap at 360.
    if (!jump && smooth_move) {
        const float step = UI_GAUGE_SPEED * static_cast<float>(engine_api_table.sys_get_lastdelta());
        if (target > shown_angle)
            shown_angle = shown_angle + step < target ? shown_angle + step : target;
        else
            shown_angle = shown_angle - step > target ? shown_angle - step : target;
    } else {
        shown_angle = target;
        jump = 0;
    }

    mat4_t rotation;
    matrix_set_rotate(&rotation, vec3_t{0.0f, 0.0f, -shown_angle});
    // The results go into the member array rather than a local one because the packet's streams
    // read them through the gauge.
    _mult_point_matrix(positions, corners, rotation, 4, sizeof(vec3_t), sizeof(vec3_t));
    // The shift comes after the rotation; done before, the needle would swing around the
    // coordinate origin instead of the middle of the view.
    const float centre_x = coords.left + (coords.right - coords.left) * 0.5f;
    const float centre_y = coords.bottom + (coords.top - coords.bottom) * 0.5f;
    for (vec3_t& corner : positions) {
        corner.x += centre_x;
        corner.y += centre_y;
    }
    // Listed in the same corner order as the positions. The whole image is mapped, so it is
    // stretched over the taller quad.
    const float corner_uv[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}};
    std::memcpy(texcoords, corner_uv, sizeof texcoords);
    gfx_queue_insert(queue, proto);
}

}  // namespace zelvo
