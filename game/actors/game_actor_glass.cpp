/*
 * Simulates drops on a windscreen pane and writes them straight into the vertex arrays that one
 * render proto reads. setup comes first: it carves the slots, corners, texture coordinates,
 * colours and indices out of a single block. After that the owner feeds in weather, airflow and
 * blade angle, calls update to age, move and respawn the slots, and calls queue_render to draw
 * them. The wiper and update share the slots and the flag bits: a sweep kills drops at once, and
 * its moved flag lengthens the respawn delays drawn in the next active update.
 */
#include "game/actors/game_actor_glass.h"

#include <cmath>
#include <cstring>

#include "game/engine_api.h"
#include "game/render/packets/global_packets.h"
#include "game/render/packets/pp_array.h"
#include "game/render/support/vertex_streams.h"
#include "game/vehicle/owned_units.h"
#include "zxcore/log/message.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/render/material_unit.h"
#include "zxshared/render/parameter_packet.h"
#include "zxshared/render/r_packet.h"
#include "zxshared/render/r_proto.h"
#include "zxshared/render/r_queue.h"

namespace zelvo {

ZX_UNIT_DEFINE_OWN_DESTROY(game_actor_glass_u);

namespace {

// One cell is a quarter of the atlas, so each 0.5 wide quadrant holds 2 x 2 cells, one for each of
// the four drop shapes.
constexpr float CELL = 0.25f;
// The quadrant of each stage in the atlas: just landed, two splashes, running.
constexpr float STAGE_QUADRANT[4][2] = {{0.5f, 0.5f}, {0.5f, 0.0f}, {0.0f, 0.0f}, {0.0f, 0.5f}};
constexpr uint8_t RUNNING = 3;

// Fibre 0 the corners, 3 the colours, 8 the texture coordinates; the u16 indices.
const game_vertex_streams_t glass_streams("glass",
                                          {{0, GAME_FORMAT_FLOAT3, &game_stream_fetch<&glass_stream_t::positions>},
                                           {3, GAME_FORMAT_UBYTE4, &game_stream_fetch<&glass_stream_t::colours>},
                                           {8, GAME_FORMAT_FLOAT2, &game_stream_fetch<&glass_stream_t::texcoords>}},
                                          &game_stream_count<&glass_stream_t::vertex_count>);
const game_index_streams_t glass_index_stream("glass indices",
                                              {{0, GAME_FORMAT_USHORT1, &game_stream_fetch<&glass_stream_t::indices>}},
                                              &game_stream_count<&glass_stream_t::index_count>);

// The x of the blade line b at height y, or fallback when b does not point upwards.
float blade_x(const glass_vec2_t& b, float y, float fallback) { return b.y > 0.0f ? b.x / b.y * y : fallback; }

}  // namespace

game_actor_glass_u::game_actor_glass_u(unit_system_t* system) : unit_t(system) {}

game_actor_glass_u::~game_actor_glass_u() { release_all(); }

void game_actor_glass_u::destroy()
{
    release_all();
    unit_parent_t::destroy();
}

// Runs from setup, destroy and the destructor, so it must stand being repeated: each pointer is
// cleared once its object is gone. The zero drop_count also keeps set_wiper_angle, which has no
// null check, away from the freed slots.
void game_actor_glass_u::release_all()
{
    if (proto_) {
        // A queue that still holds the proto reads nothing of the freed block.
        if (proto_->vpacket[0]) proto_->vpacket[0]->data = nullptr;
        if (proto_->ipacket) proto_->ipacket->data = nullptr;
        proto_->set_material(nullptr);
        // The proto has to let go of the packet array before the array is deleted below.
        proto_->parameter_packets = nullptr;
        proto_->release();
        proto_ = nullptr;
    }
    delete packets_;
    packets_ = nullptr;
    owned_release(&camera_);
    rain_material_.reset();
    snow_material_.reset();
    if (block_ && engine_api_table.mem_sys_free) engine_api_table.mem_sys_free(block_);
    block_ = nullptr;
    block_size_ = 0;
    drops_ = nullptr;
    quads_ = nullptr;
    texcoords_ = nullptr;
    colours_ = nullptr;
    indices_ = nullptr;
    stream_ = glass_stream_t();
    drop_count = 0;
    flags &= uint8_t(~(GLASS_ACTIVE | GLASS_BLADE_MOVED));
}

// May be called again, as it first drops everything held. When only the proto or its packets fail,
// the block stays and update still runs the drops, but queue_render finds no proto and draws
// nothing.
bool game_actor_glass_u::setup(const vec3_t& at, float w, float h, float mx, float my)
{
    release_all();
    origin = at;
    wiper_size = {w, h};
    // The area is kept as start and extent. With w = 0.8 and mx = 0.25 the start is -0.2 and the
    // width 1.0, so x runs from -0.2 to 0.8; a negative w mirrors this.
    spawn_area[0] = -w * mx;
    spawn_area[1] = w + w * mx;
    spawn_area[2] = h * my;
    spawn_area[3] = h - h * my;
    wiper = wiper_prev = {w, 0.0f};

    const size_t n = GLASS_DROPS;
    // The arrays lie in the block in this order, with the 16-bit indices last so that the 4-byte
    // data before them stays aligned without padding. The pointer steps below must match these
    // terms.
    const size_t size = n * (sizeof(glass_drop_t) + 4 * sizeof(vec3_t) + 8 * sizeof(float) + 4 * sizeof(uint32_t) +
                             6 * sizeof(uint16_t));
    block_ = engine_api_table.mem_sys_alloc ? engine_api_table.mem_sys_alloc(size) : nullptr;
    if (!block_) {
        error("[glass] The windscreen's %u drops could not be allocated; the glass stays dry.", GLASS_DROPS);
        return false;
    }
    block_size_ = size;
    std::memset(block_, 0, size);
    drops_ = static_cast<glass_drop_t*>(block_);
    quads_ = reinterpret_cast<vec3_t*>(drops_ + n);
    texcoords_ = reinterpret_cast<float*>(quads_ + 4 * n);
    colours_ = reinterpret_cast<uint32_t*>(texcoords_ + 8 * n);
    indices_ = reinterpret_cast<uint16_t*>(colours_ + 4 * n);
    drop_count = GLASS_DROPS;
    for (uint32_t i = 0; i < drop_count; ++i) {
        place_drop(i);
        // Spread first delays keep the slots from all landing in the same step.
        drops_[i].spawn_timer = draw() * 5.5f;
        drops_[i].alive = 0;
        // The highest corner is 4 * 2999 + 3 = 11999, which fits 16 bits; more than 16384 drops
        // would not. Drop 2 gets 8, 9, 11 and 11, 9, 10, two triangles sharing the diagonal 9-11.
        const uint16_t v = uint16_t(4 * i);
        const uint16_t quad[6] = {v, uint16_t(v + 1), uint16_t(v + 3), uint16_t(v + 3), uint16_t(v + 1), uint16_t(v + 2)};
        std::memcpy(indices_ + 6 * i, quad, sizeof quad);
        clear_cell(i);
    }
    rain_material_ = get_material(string(GLASS_RAIN_MATERIAL));
    snow_material_ = get_material(string(GLASS_SNOW_MATERIAL));

    stream_.positions = quads_;
    stream_.colours = colours_;
    stream_.texcoords = texcoords_;
    stream_.indices = indices_;
    stream_.vertex_count = 4 * drop_count;
    stream_.index_count = 6 * drop_count;
    r_proto_t* proto = engine_api_table.gfx_alloc_proto ? engine_api_table.gfx_alloc_proto() : nullptr;
    r_packet_t* vertices = proto && engine_api_table.gfx_alloc_packet ? engine_api_table.gfx_alloc_packet() : nullptr;
    r_packet_t* indices = vertices ? engine_api_table.gfx_alloc_packet() : nullptr;
    // Each allocation is tried only after the one before it succeeded, so a null here covers all
    // three failures, and just what was obtained is released.
    if (!indices) {
        error("[glass] No render proto or packets for the windscreen's drops; they are not drawn.");
        if (vertices) vertices->release();
        if (proto) proto->release();
        return false;
    }
    vertices->vertex_fibres = glass_streams.get_table();
    // Both packets hold the address of stream_, and its arrays stay in place until release_all, so
    // update only has to rewrite their contents.
    vertices->data = &stream_;
    indices->index_fibres = glass_index_stream.get_table();
    indices->data = &stream_;
    proto->set_vpacket(0, vertices);
    proto->set_ipacket(indices);
    vertices->release();
    indices->release();
    proto->set_material(rain_material_.get());
    proto_ = proto;

    packets_ = new pp_array_t();
    unit_system_t* units = unit_system_t::get_default();
    camera_ = owned_adopt_plain(static_cast<pp_camera_u*>(units ? units->create_unit(pp_camera_u::class_name) : nullptr));
    packets_->set(PP_SLOT_CAMERA, camera_);
    proto_->parameter_packets = packets_;
    return true;
}

void game_actor_glass_u::set_weather(float value)
{
    weather = value;
    if (!proto_) return;
    material_u* wanted = value <= 0.0f ? snow_material_.get() : rain_material_.get();
    if (proto_->get_material().get() != wanted) proto_->set_material(wanted);
}

void game_actor_glass_u::update_airflow(float a, float side, float dt)
{
    if (a <= airflow)
        airflow = std::max(airflow - dt * 0.5f, 0.0f);
    else
        airflow = std::min(airflow + dt * 0.5f, GLASS_AIRFLOW_MAX);
    side_factor = -0.4f * side;
}

// Positions are relative to the pivot, and the origin is added only for the quad. The order of the
// draws matters: changing it changes every later drop from the same seed.
void game_actor_glass_u::place_drop(uint32_t i)
{
    glass_drop_t& drop = drops_[i];
    drop.x = draw() * spawn_area[1] + spawn_area[0];
    drop.y = draw() * spawn_area[3] + spawn_area[2];
    const float s = (draw() + 1.0f) * 0.01f;
    set_quad(i, origin.x + drop.x, origin.y + drop.y, s);
    for (unsigned k = 0; k < 4; ++k) colours_[4 * i + k] = 0xFFFFFFFFu;
}

// Corners run lower left, upper left, upper right, lower right. The texture coordinates in
// set_cell, the indices and the stretching in update rely on this order.
void game_actor_glass_u::set_quad(uint32_t i, float cx, float cy, float s)
{
    vec3_t* q = quads_ + 4 * i;
    q[0] = vec3_t(cx - s, cy - s, origin.z);
    q[1] = vec3_t(cx - s, cy + s, origin.z);
    q[2] = vec3_t(cx + s, cy + s, origin.z);
    q[3] = vec3_t(cx + s, cy - s, origin.z);
}

// No size is stored, so the half size is read back as the distance from the drop's centre to the
// quad's left edge.
void game_actor_glass_u::shrink(uint32_t i, float factor)
{
    const float cx = origin.x + drops_[i].x;
    const float cy = origin.y + drops_[i].y;
    set_quad(i, cx, cy, (cx - quads_[4 * i].x) * factor);
}

// The shape's high bit picks the column and its low bit the row, so it must stay within 0 to 3.
// Stage 1 with shape 3 starts at u = 0.5 + 0.25 = 0.75 and v = 0 + 0.25 = 0.25.
void game_actor_glass_u::set_cell(uint32_t i, uint8_t stage)
{
    const uint8_t shape = drops_[i].shape;
    const float u = STAGE_QUADRANT[stage][0] + CELL * float(shape >> 1);
    const float v = STAGE_QUADRANT[stage][1] + CELL * float(shape & 1);
    const float uv[8] = {u, v, u, v + CELL, u + CELL, v + CELL, u + CELL, v};
    std::memcpy(texcoords_ + 8 * i, uv, sizeof uv);
}

void game_actor_glass_u::clear_cell(uint32_t i) { std::memset(texcoords_ + 8 * i, 0, 8 * sizeof(float)); }

// The spawn timer is left alone: it was drawn when the drop landed and stands still while the drop
// lives, so a swept slot still waits out that whole delay.
void game_actor_glass_u::kill(uint32_t i)
{
    drops_[i].alive = 0;
    clear_cell(i);
}

void game_actor_glass_u::update(float dt)
{
    if (!drops_) return;
    const bool falling = !sheltered && weather != 0.0f;
    if (falling) flags |= GLASS_ACTIVE;
    // Once nothing falls, the steps go on until the last drop has died.
    if (!(flags & GLASS_ACTIVE)) return;
    // Below the still airflow the drops move down, above it up, and at it vx vanishes as well.
    // With airflow 0 and dt = 0.1, vy is -0.22 * 0.1 * 0.06 = -0.00132.
    const float vy = (airflow - GLASS_AIRFLOW_STILL) * dt * 0.06f;
    const float vx = vy * side_factor;
    const float y0 = spawn_area[2];
    const float h = wiper_size.y;
    bool any_alive = false;
    for (uint32_t i = 0; i < drop_count; ++i) {
        glass_drop_t& drop = drops_[i];
        vec3_t* q = quads_ + 4 * i;
        if (drop.alive) {
            drop.age += dt;
            drop.y += vy;
            drop.x += vx;
            // A negative h mirrors the glass, so the bounds swap. Only the height is tested, not
            // x.
            const bool on_glass = h > 0.0f ? (y0 <= drop.y && drop.y <= h) : (h <= drop.y && drop.y <= y0);
            if (!on_glass) {
                kill(i);
                continue;
            }
            const float t = drop.age;
            auto catch_up = [&] {
                if (drop.stage == RUNNING) return;
                set_cell(i, RUNNING);
                if (drop.stage == 0) shrink(i, 0.5f);
                if (drop.stage == 1) shrink(i, 0.666667f);
            };
            if (t > 1.0f) {
                if (t > 3.0f) {
                    // Alpha falls from 254 at 3 s through 127 at 4 s to 0 at 5 s. The clamp keeps
                    // a late step from turning a negative value into a huge unsigned one.
                    const uint32_t alpha = uint32_t(std::lround(std::max((5.0f - t) * 127.0f, 0.0f)));
                    for (unsigned k = 0; k < 4; ++k) colours_[4 * i + k] = (alpha << 24) | 0x00FFFFFFu;
                    if (t >= 5.0f) {
                        kill(i);
                        // A drop that lived out its time frees its slot for the next step, without
                        // the delay a swept one has to wait.
                        drop.spawn_timer = 0.0f;
                    }
                }
                for (unsigned k = 0; k < 4; ++k) {
                    q[k].x += vx * drop.speed;
                    q[k].y += vy * drop.speed;
                }
            } else if (t >= 0.9f) {
                catch_up();
                for (unsigned k = 0; k < 4; ++k) {
                    q[k].x += vx;
                    q[k].y += vy;
                }
            } else if (t >= 0.4f) {
                catch_up();
                // lead moves the lower corners and trail the upper ones. The edge facing the
                // motion takes the stretch, so the quad grows longer: with vy = -0.001 and stretch
                // 2 the lower edge moves -0.002 and the upper -0.001.
                const float lead = vy <= 0.0f ? vy * drop.stretch : vy;
                const float trail = vy <= 0.0f ? vy : vy * drop.stretch;
                q[0].y += lead;
                q[3].y += lead;
                q[1].y += trail;
                q[2].y += trail;
            } else if (t >= 0.3f) {
                if (drop.stage == 2) {
                    drop.stage = 3;
                    set_cell(i, 3);
                }
            } else if (t >= 0.2f) {
                if (drop.stage == 1) {
                    drop.stage = 2;
                    set_cell(i, 2);
                    shrink(i, 0.666667f);
                }
            } else if (t >= 0.1f) {
                if (drop.stage == 0) {
                    drop.stage = 1;
                    set_cell(i, 1);
                    // This 0.75 and the 0.666667 of the next stage together bring the drop to half
                    // its landing size.
                    shrink(i, 0.75f);
                }
            }
            if (drop.alive) any_alive = true;
            continue;
        }
        drop.spawn_timer -= dt;
        if (drop.spawn_timer > 0.0f) continue;
        // This delay is for the slot's next drop, not the one landing now. In rain of 0.5 it is at
        // most 2.3 + 0.5 * 7 = 5.8 s, or 11.6 s if the blade moved.
        drop.spawn_timer = draw() * 2.3f;
        if (std::fabs(weather) < 0.98f) drop.spawn_timer += draw() * (1.0f - weather) * 7.0f;
        if (flags & GLASS_BLADE_MOVED) drop.spawn_timer *= 2.0f;
        if (!falling) continue;
        place_drop(i);
        drop.alive = 1;
        drop.age = 0.0f;
        drop.shape = uint8_t(random.next_int(4));
        drop.stage = 0;
        drop.speed = draw() * 6.0f + 0.5f;
        drop.stretch = 2.0f * draw() + 1.5f;
        set_cell(i, 0);
        any_alive = true;
    }
    if (any_alive)
        flags &= uint8_t(~GLASS_BLADE_MOVED);
    else
        flags &= uint8_t(~(GLASS_ACTIVE | GLASS_BLADE_MOVED));
}

void game_actor_glass_u::set_wiper_angle(float a)
{
    wiper = {std::cos(a) * wiper_size.x, std::sin(a) * wiper_size.y};
    if (a > reference_angle)
        flags |= GLASS_BLADE_UP;
    else
        flags &= uint8_t(~GLASS_BLADE_UP);
    bool c = (flags & GLASS_BLADE_UP) != 0;
    if (wiper_size.x < 0.0f) c = !c;
    // At a given height a larger angle puts the blade at a smaller x, so moving up makes the new
    // position the left bound. A negative width mirrors that, hence the flip of c above.
    const glass_vec2_t& first = c ? wiper : wiper_prev;
    const glass_vec2_t& second = c ? wiper_prev : wiper;
    const float reach = GLASS_WIPER_REACH * GLASS_WIPER_REACH;
    for (uint32_t i = 0; i < drop_count; ++i) {
        const float x = drops_[i].x;
        const float y = drops_[i].y;
        const float x1 = blade_x(first, y, 0.0f);
        // A blade that does not point upwards falls back to x1, which closes the interval to the
        // single value x1.
        const float x2 = blade_x(second, y, x1);
        if (x1 <= x && x <= x2 && x * x + y * y < reach) kill(i);
    }
    wiper_prev = wiper;
    flags |= GLASS_BLADE_MOVED;
    // The reference follows only after more than 0.4 radians, so small steps are compared with an
    // older angle. From 0, an angle of 0.3 leaves it, while 0.5 moves it to 0.5.
    if (std::fabs(reference_angle - a) > 0.4f) reference_angle = a;
}

void game_actor_glass_u::queue_render(const placement_t& placement)
{
    if (!(flags & GLASS_ACTIVE) || !proto_) return;
    // The matrices are refilled on every call because the placement may have changed. Without a
    // global camera the projection keeps its last value.
    if (camera_) {
        placement.compute_inverse_matrix(&camera_->matrix);
        placement.compute_matrix(&camera_->matrix_inv);
        if (const pp_camera_u* world_camera = pp_global_camera.get()) camera_->projection = world_camera->projection;
    }
    gfx_queue_proto(proto_);
}

}  // namespace zelvo
