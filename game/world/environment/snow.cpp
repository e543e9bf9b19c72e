/*
 * Keeps a block of snow flakes around the camera, shifts them on each update and turns the visible
 * ones into squares for drawing. Initialisation fills the block and the wind tables first and
 * applies the intensity last, which decides how many flakes from the front of the block are moved
 * and drawn. Drawing outside a reflection records the camera, and the next update places the box
 * from it, so updates do nothing before the first such drawing. The vertices reach the renderer
 * through one stream record shared by the whole file, which is refilled just before the proto is
 * queued.
 */
#include "game/world/environment/snow.h"

#include <algorithm>
#include <cmath>

#include "game/engine_api.h"
#include "game/game_proc.h"
#include "game/render/packets/global_packets.h"
#include "game/world/environment/environment.h"
#include "game/world/environment/precipitation_box.h"
#include "game/world/points/no_weather_item.h"
#include "zxcore/log/message.h"
#include "zxcore/math/angles.h"
#include "zxcore/math/matrix_kernels.h"
#include "zxshared/render/material_unit.h"
#include "zxshared/render/matrix_stack.h"
#include "zxshared/render/r_packet.h"
#include "zxshared/render/r_proto.h"
#include "zxshared/render/r_queue.h"

namespace zelvo {

ZX_UNIT_DEFINE_OWN_DESTROY(snow_u);

namespace {

constexpr float DEGREES_TO_RADIANS = 0.017453292f;
// Rolled once for each move that gets past the early return, whatever the frame time.
constexpr float RING_TURN_CHANCE = 0.1f;
constexpr unsigned FLAKE_VERTICES = 6;

// What the flakes' vertex stream reads.
precipitation_stream_t snow_stream;

}  // namespace

snow_u::snow_u(unit_system_t* system) : unit_t(system) {}

void snow_u::destroy()
{
    material.reset();
    if (proto_) {
        proto_->set_material(nullptr);
        proto_->parameter_packets = nullptr;
        proto_->release();
        proto_ = nullptr;
    }
    // The stream is shared, so it is emptied only while it still points into this unit's block,
    // and before that block is freed.
    if (snow_stream.positions == vertices_) snow_stream = precipitation_stream_t();
    if (buffer_) engine_api_table.mem_sys_free(buffer_);
    buffer_ = nullptr;
    // The three typed pointers are views into buffer_ and are cleared with it, not freed on their
    // own.
    flakes_ = nullptr;
    vertices_ = nullptr;
    texcoords_ = nullptr;
    unit_parent_t::destroy();
}

bool snow_u::take_buffer()
{
    const size_t flakes = max_flakes;
    // One block holds the flakes, then the vertex positions, then the texture coordinates; 2,000
    // flakes need 12,000 positions and 24,000 coordinate floats. The pointers below have to follow
    // the same order.
    const size_t size = flakes * (sizeof(snow_flake_t) + FLAKE_VERTICES * (sizeof(vec3_t) + 2 * sizeof(float)));
    buffer_ = flakes ? engine_api_table.mem_sys_alloc(size) : nullptr;
    if (!buffer_) {
        error("[snow] The %u flakes of the snow could not be allocated; no snow falls.", max_flakes);
        max_flakes = 0;
        return false;
    }
    flakes_ = static_cast<snow_flake_t*>(buffer_);
    vertices_ = reinterpret_cast<vec3_t*>(flakes_ + flakes);
    texcoords_ = reinterpret_cast<float*>(vertices_ + FLAKE_VERTICES * flakes);
    // The corner order matches the six vertices render writes: the first, -u + v, has (0, 0) and
    // the third, +u - v, has (1, 1). Turning a flake moves only its positions, so the coordinates
    // are written just once.
    static const float corners[FLAKE_VERTICES * 2] = {0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1};
    for (size_t i = 0; i < flakes; ++i) std::copy(corners, corners + FLAKE_VERTICES * 2, texcoords_ + i * 12);
    return true;
}

// The material has to be there before make_proto uses it, and the block before set_intensity,
// which ignores values without it.
void snow_u::init(float value)
{
    material = get_material(string("/material/environment/snow.mat"));
    if (take_buffer()) {
        for (uint32_t i = 0; i < max_flakes; ++i) {
            snow_flake_t& flake = flakes_[i];
            const float x = random.rand();
            const float y = random.rand();
            const float z = random.rand();
            // Maps 0 to 1 onto the whole width of the box: with a half extent of 7.5, a random
            // 0.25 becomes -3.75.
            flake.position = vec3_t((2.0f * x - 1.0f) * half_extents.x, (2.0f * y - 1.0f) * half_extents.y,
                                    (2.0f * z - 1.0f) * half_extents.z);
            flake.angle = random.rand() * 360.0f;
            // The factor runs from 0.6 to 1.1, so a flake_size of 0.04 gives 0.024 to 0.044. This
            // is half the edge of the drawn square.
            flake.size = (random.rand() * 0.5f + 0.6f) * flake_size;
            flake.hidden = 0;
        }
        make_proto();
    }
    // A closed path of wind offsets: the ten steps sum to zero.
    vec3_t previous(0, 0, 0);
    for (unsigned k = 1; k < SNOW_PHASES; ++k) {
        const float a = random.rand();
        const float b = random.rand();
        const float c = random.rand();
        const vec3_t w = vec3_t(a, b, c) * wind_amplitude;
        // Each step is the difference between neighbouring offsets: offsets of 0.2 and then 0.5 on
        // one axis give steps of 0.2 and 0.3. The last step, set after the loop, leads back to
        // zero.
        wind_steps[k - 1] = w - previous;
        previous = w;
    }
    wind_steps[SNOW_PHASES - 1] = -previous;
    for (unsigned k = 0; k < SNOW_PHASES; ++k) {
        spin_speeds[k] = random.rand() * spin_range;
        phase_ring[k] = k;
    }
    vec3_t direction;
    ypr_2_cartes(&direction, fall_direction);
    // The angles are overwritten by the direction, so init may run only once; a second run would
    // read the direction as angles.
    fall_direction = direction;
    set_intensity(value);
}

void snow_u::make_proto()
{
    r_proto_t* proto = engine_api_table.gfx_alloc_proto ? engine_api_table.gfx_alloc_proto() : nullptr;
    r_packet_t* vertices = proto && engine_api_table.gfx_alloc_packet ? engine_api_table.gfx_alloc_packet() : nullptr;
    // A missing proto also leaves vertices null, so this one test covers both failures.
    if (!vertices) {
        error("[snow] No render proto or packet for the snow; it is not drawn.");
        if (proto) proto->release();
        return;
    }
    vertices->vertex_fibres = precipitation_stream_table();
    vertices->data = &snow_stream;
    vertices->user_pointer = this;
    proto->set_vpacket(0, vertices);
    vertices->release();
    proto->set_material(material.get());
    proto->parameter_packets = pp_array_eye_space;
    proto_ = proto;
}

// The change is measured against the last accepted value, so small steps add up: from 0.5, a value
// of 0.5005 is ignored but a later 0.502 is taken. Only the flake count is clamped; 0.25 of 2,000
// flakes shows 500.
void snow_u::set_intensity(float value)
{
    if (!buffer_) return;  // reported when the block could not be had
    if (std::fabs(value - intensity) < SNOW_THRESHOLD) return;
    intensity = value;
    visible_flakes = uint32_t(std::floor(float(max_flakes) * std::clamp(value, 0.0f, 1.0f)));
    if (value <= SNOW_THRESHOLD) {
        intensity = 0.0f;
        active = false;
    } else if (!active) {
        restart = true;
        active = true;
    }
}

void snow_u::update()
{
    if (!has_camera) return;
    box_centre = precipitation_box_centre(camera_inverse, half_extents);
    // previous_centre starts at the origin, where the box never was, so a restart begins from the
    // box's present centre instead.
    if (restart) {
        previous_centre = box_centre;
        restart = false;
    }
    move_flakes(precipitation_box_step(previous_centre, box_centre, half_extents));
    previous_centre = box_centre;
}

void snow_u::move_flakes(const vec3_t& delta)
{
    if (!active || visible_flakes == 0 || !buffer_) return;
    if (random.rand() < RING_TURN_CHANCE) {
        // One slot advances at a time and the cursor then goes on to the next, so the groups
        // change their drift one after another. The first turn makes the ring 1, 1, 2, 3 and so
        // on, with two groups sharing phase 1 for a while.
        phase_ring[ring_cursor] = (phase_ring[ring_cursor] + 1) % SNOW_PHASES;
        ring_cursor = (ring_cursor + 1) % SNOW_PHASES;
    }
    const float dt = game_frame_seconds();
    // These are distances for this frame, not speeds. The fall and the wind are scaled by the
    // frame time; delta is already a step and is added as it is.
    const vec3_t base = fall_direction * (fall_speed * dt) + delta;
    for (unsigned g = 0; g < SNOW_PHASES; ++g) {
        phase_velocities[g] = wind_steps[phase_ring[g]] * dt + base;
        phase_spins[g] = dt * spin_speeds[phase_ring[g]];
    }
    const no_weather_item_u* area = environment ? environment->get_no_weather_item() : nullptr;
    for (uint32_t i = 0; i < visible_flakes; ++i) {
        snow_flake_t& flake = flakes_[i];
        // Flakes are dealt to the ring slots in turn: flake 23 follows slot 3.
        const unsigned g = i % SNOW_PHASES;
        flake.position += phase_velocities[g];
        flake.angle += phase_spins[g];
        for (unsigned k = 0; k < 3; ++k) {
            // n is zero inside the box. At 8 with a half extent of 7.5 it is 1, and the flake
            // moves by the full width of 15 to -7, entering at the opposite side.
            const float n = std::trunc(flake.position[k] / half_extents[k]);
            if (std::fabs(n) >= 1.0f) flake.position[k] -= 2.0f * n * half_extents[k];
        }
        const vec3_t point =
            box_centre + flake.position + vec3_t(0, flake.hidden ? PRECIPITATION_HIDE_DEPTH : 0.0f, 0);
        if (area && area->contains(point)) {
            if (!flake.hidden) {
                flake.hidden = 1;
                flake.position.y -= PRECIPITATION_HIDE_DEPTH;
            }
        } else if (flake.hidden) {
            flake.hidden = 0;
            flake.position.y += PRECIPITATION_HIDE_DEPTH;
        }
    }
}

void snow_u::render(bool reflection)
{
    if (!active || max_flakes == 0 || visible_flakes == 0 || !buffer_) return;
    vec3_t centre;
    // A reflection works out a centre from its own camera and leaves box_centre and camera_inverse
    // alone, so it cannot disturb the next update.
    if (!reflection) {
        camera_inverse = gfx_camera_inverse();
        has_camera = true;
        centre = box_centre;
    } else {
        centre = precipitation_box_centre(gfx_camera_inverse(), half_extents);
    }
    mat4_t translation, placed;
    matrix_set_translate(&translation, centre);
    // One matrix takes a flake from its place relative to the box straight into camera space,
    // where u and v can lie in the xy plane and so face the camera.
    mult_matrix_matrix_no(&placed, translation, gfx_camera_matrix());
    for (uint32_t i = 0; i < visible_flakes; ++i) {
        const snow_flake_t& flake = flakes_[i];
        vec3_t p;
        _mult_point_matrix_fast(&p, &flake.position, placed, 1, sizeof(vec3_t), sizeof(vec3_t));
        vec3_t u, v;
        // The same result as the general case, since the cosine of 0 is 1 and the sine is 0,
        // without the trigonometry.
        if (flake.angle == 0.0f) {
            u = vec3_t(flake.size, 0, 0);
            v = vec3_t(0, flake.size, 0);
        } else {
            const float a = flake.angle * DEGREES_TO_RADIANS;
            u = vec3_t(std::cos(a), std::sin(a), 0) * flake.size;
            v = vec3_t(-std::sin(a), std::cos(a), 0) * flake.size;
        }
        // Mirroring u reverses the winding of both triangles.
        if (reflection) u = -u;
        vec3_t* out = vertices_ + FLAKE_VERTICES * i;
        out[0] = p - u + v;
        out[1] = p + u + v;
        out[2] = p + u - v;
        out[3] = p - u + v;
        out[4] = p + u - v;
        out[5] = p - u - v;
    }
    vertex_count = visible_flakes * FLAKE_VERTICES;
    if (!proto_) return;
    // Filled at each drawing because the record is shared, and before the proto that reads it is
    // queued.
    snow_stream.positions = vertices_;
    snow_stream.texcoords = texcoords_;
    snow_stream.colour[0] = colour;
    snow_stream.vertex_count = vertex_count;
    gfx_queue_proto(proto_);
}

}  // namespace zelvo
