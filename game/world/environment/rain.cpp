/*
 * Draws rain as a fixed pool of triangles held relative to a box that follows the camera, and runs
 * its sounds, thunder and lightning. init allocates the pool, builds streaks and render objects,
 * then applies the first intensity; later intensities choose how many streaks are drawn and start
 * or stop the rain. The main view's render moves the pool before queueing it, while a reflection
 * queues the same streaks unmoved. update counts down the thunder and flash timers. Without the
 * pool, set_intensity returns at once and no intensity takes effect.
 */
#include "game/world/environment/rain.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "game/engine_api.h"
#include "game/game_proc.h"
#include "game/render/packets/global_packets.h"
#include "game/render/packets/pp_array.h"
#include "game/world/environment/environment.h"
#include "game/world/environment/precipitation_box.h"
#include "game/world/points/no_weather_item.h"
#include "soundbase/sound_unit.h"
#include "zxcore/log/message.h"
#include "zxcore/math/angles.h"
#include "zxcore/math/matrix_kernels.h"
#include "zxcore/runtime/random.h"
#include "zxshared/render/material_unit.h"
#include "zxshared/render/matrix_stack.h"
#include "zxshared/render/r_packet.h"
#include "zxshared/render/r_proto.h"
#include "zxshared/render/r_queue.h"

namespace zelvo {

ZX_UNIT_DEFINE_OWN_DESTROY(rain_u);

namespace {

constexpr int RAIN_SOUND_TAG = 10;
constexpr unsigned RAIN_LOOPED = 4;
constexpr unsigned RAIN_ONCE = 0;
// The drawn vertex count never exceeds this, nor the streaks made.
constexpr uint32_t RAIN_MAX_VERTICES = 8001;
constexpr float THUNDER_INTENSITY = 0.9f;
constexpr float FLASH_SECONDS = 0.2f;

// What the streaks' vertex stream reads.
precipitation_stream_t rain_stream;

// Gives null when the engine has no sound function or the sound cannot be made, so users of the
// result test it first. SOUND_CHANGED accompanies each gain written in this unit.
sound_u* create_sound(const char* name, unsigned flags, float volume)
{
    if (!engine_api_table._snd_create) return nullptr;
    sound_u* sound = engine_api_table._snd_create(string(name), flags, RAIN_SOUND_TAG);
    if (!sound) return nullptr;
    sound->gain = volume;
    sound->state |= SOUND_CHANGED;
    return sound;
}

// A requested sound counts as playing too, so play is not called again while a request is pending.
bool is_playing(const sound_u* sound)
{
    return sound->state & (SOUND_REQUESTED | SOUND_PLAYING);
}

}  // namespace

rain_u::rain_u(unit_system_t* system) : unit_t(system) {}

void rain_u::destroy()
{
    material.reset();
    release_render();
    // The positions, texture coordinates and hidden flags all lie in this one block, so a single
    // free covers them and their pointers are cleared with it.
    if (buffer_) engine_api_table.mem_sys_free(buffer_);
    buffer_ = nullptr;
    positions_ = nullptr;
    texcoords_ = nullptr;
    hidden_ = nullptr;
    inside_sound.reset();
    outside_sound.reset();
    for (owner_ptr_t<sound_u>& thunder : thunder_sounds) thunder.reset();
    if (rain_stream.positions == positions_) rain_stream = precipitation_stream_t();
    unit_parent_t::destroy();
}

void rain_u::init(float value)
{
    material = get_material(string("/material/environment/rain.mat"));
    inside_sound = create_sound("/sound/environment/rain_inside.ogg", RAIN_LOOPED, 0.0f);
    outside_sound = create_sound("/sound/environment/rain.ogg", RAIN_LOOPED, 0.0f);
    for (unsigned i = 0; i < RAIN_THUNDER_SOUNDS; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "/sound/environment/thunder%u.ogg", i + 1);
        thunder_sounds[i] = create_sound(name, RAIN_ONCE, 1.0f);
    }
    if (take_buffer()) {
        build_streaks();
        make_proto();
    }
    for (unsigned k = 0; k < 3; ++k) reciprocal_extents[k] = 1.0f / half_extents[k];
    vec3_t direction;
    // Until here fall_direction holds angles, which build_streaks needs for its rotation; from
    // here on it is a direction vector, which move_streaks scales by speed. Converting before
    // build_streaks would tilt the streaks wrongly.
    ypr_2_cartes(&direction, fall_direction);
    fall_direction = direction;
    previous_centre = vec3_t(0, 0, 0);
    set_intensity(value);
}

bool rain_u::take_buffer()
{
    // The limit is 8001 / 3 = 2667 streaks. The clamped count goes back into max_streaks because
    // the later loops run to it and must stay within the block; zero or less allocates nothing and
    // fails.
    const uint32_t streaks = uint32_t(std::clamp<int32_t>(max_streaks, 0, int32_t(RAIN_MAX_VERTICES / 3)));
    max_streaks = int32_t(streaks);
    const size_t size = size_t(streaks) * (3 * sizeof(vec3_t) + 6 * sizeof(float) + 1);
    buffer_ = streaks ? engine_api_table.mem_sys_alloc(size) : nullptr;
    if (!buffer_) {
        error("[rain] The %u streaks of the rain could not be allocated; no rain falls.", streaks);
        max_streaks = 0;
        return false;
    }
    // Three arrays share the block in order of falling alignment: vectors, floats, then bytes. The
    // float and byte arrays therefore need no padding before them.
    positions_ = static_cast<vec3_t*>(buffer_);
    texcoords_ = reinterpret_cast<float*>(positions_ + 3 * size_t(streaks));
    hidden_ = reinterpret_cast<uint8_t*>(texcoords_ + 6 * size_t(streaks));
    vertex_count = streaks * 3;
    return true;
}

void rain_u::build_streaks()
{
    mat4_t rotation;
    matrix_set_rotate(&rotation, fall_direction);
    const vec3_t& s = streak_shape;
    for (int32_t i = 0; i < max_streaks; ++i) {
        const float a = random.rand();
        const float b = random.rand();
        const float c = random.rand();
        const float d = random.rand();
        vec3_t* v = positions_ + 3 * i;
        // Only the first corner is placed at random; the other two are offsets from it. The height
        // runs from -0.6 to 1.4 half extents for random numbers from 0 to 1, and the part above 1
        // is wrapped on the first move.
        v[0] = vec3_t((2.0f * a - 1.0f) * half_extents.x, (2.0f * c - 0.6f) * half_extents.y,
                      (2.0f * d - 1.0f) * half_extents.z);
        vec3_t o1, o2;
        // Picks one of two crossing diagonals for the streak's width. The last case is the first
        // with its corners swapped, so that triangle winds the other way. All cases reach along
        // -z, which the rotation turns to the fall.
        if (b > 0.65f) {
            o1 = vec3_t(-s.x, s.y, -s.z);
            o2 = vec3_t(s.x, -s.y, -s.z);
        } else if (b > 0.35f) {
            o1 = vec3_t(s.x, s.y, -s.z);
            o2 = vec3_t(-s.x, -s.y, -s.z);
        } else {
            o1 = vec3_t(s.x, -s.y, -s.z);
            o2 = vec3_t(-s.x, s.y, -s.z);
        }
        vec3_t r1, r2;
        _mult_normal_matrix_fast(&r1, &o1, rotation, 1, sizeof(vec3_t), sizeof(vec3_t));
        _mult_normal_matrix_fast(&r2, &o2, rotation, 1, sizeof(vec3_t), sizeof(vec3_t));
        v[1] = v[0] + r1;
        v[2] = v[0] + r2;
        float* t = texcoords_ + 6 * i;
        t[0] = 0.5f;
        t[1] = 0.0f;
        t[2] = 0.0f;
        t[3] = 1.0f;
        t[4] = 1.0f;
        t[5] = 1.0f;
        hidden_[i] = 0;
    }
}

void rain_u::make_proto()
{
    r_proto_t* proto = engine_api_table.gfx_alloc_proto ? engine_api_table.gfx_alloc_proto() : nullptr;
    r_packet_t* vertices = proto && engine_api_table.gfx_alloc_packet ? engine_api_table.gfx_alloc_packet() : nullptr;
    if (!vertices) {
        error("[rain] No render proto or packet for the rain; it is not drawn.");
        if (proto) proto->release();
        return;
    }
    vertices->vertex_fibres = precipitation_stream_table();
    // The packet points at the shared stream, which is still unfilled here; render sets its arrays
    // and count before queueing the proto.
    vertices->data = &rain_stream;
    proto->set_vpacket(0, vertices);
    vertices->release();
    proto->set_material(material.get());
    packets_ = new pp_array_t();
    model_packet_ = pp_array_new_model_packet(packets_);
    proto->parameter_packets = packets_;
    proto_ = proto;
}

void rain_u::release_render()
{
    if (proto_) {
        // The links are cut before the release, so a proto still held elsewhere keeps no pointer
        // to the packets deleted below.
        proto_->set_material(nullptr);
        proto_->parameter_packets = nullptr;
        proto_->release();
        proto_ = nullptr;
    }
    model_packet_.reset();
    delete packets_;
    packets_ = nullptr;
}

void rain_u::set_intensity(float value)
{
    if (!buffer_) return;  // reported when the block could not be had
    // The comparison is with the last applied intensity, which an ignored call leaves as it was.
    // Slow changes therefore add up until they pass the threshold.
    if (std::fabs(value - intensity) < PRECIPITATION_THRESHOLD) return;
    thunder_on = value > THUNDER_INTENSITY;
    intensity = value;
    if (value <= PRECIPITATION_THRESHOLD) {
        active = false;
        if (inside_sound) inside_sound->stop();
        if (outside_sound) outside_sound->stop();
        return;
    }
    if (!active) {
        // The next main render then takes its own centre as the previous one, so camera travel
        // while the rain was off does not drag the streaks along.
        restart = true;
        active = true;
        if (outside_sound) {
            outside_sound->gain = 0.2f;
            outside_sound->state |= SOUND_CHANGED;
            outside_sound->play();
        }
        const float a = random.rand();
        const float b = random.rand();
        fall_direction = normalized(vec3_t(0.2f * a - 0.1f, -1.0f, 0.2f * b - 0.1f));
    }
    for (sound_u* sound : {inside_sound.get(), outside_sound.get()}) {
        if (!sound) continue;
        sound->gain = value * 0.8f + 0.2f;
        sound->state |= SOUND_CHANGED;
    }
    // Whole streaks only: intensity 0.5 with 1000 streaks draws 500, or 1500 vertices.
    const float streaks = std::floor(float(max_streaks) * std::clamp(value, 0.0f, 1.0f));
    vertex_count = std::min(uint32_t(streaks) * 3u, std::min(RAIN_MAX_VERTICES, uint32_t(max_streaks) * 3u));
    if (active) switch_sounds(in_no_weather);
}

void rain_u::switch_sounds(bool inside_area)
{
    if (inside_area) {
        if (outside_sound) outside_sound->stop();
        return;
    }
    if (inside_sound && !is_playing(inside_sound.get())) {
        inside_sound->state |= SOUND_CHANGED;
        inside_sound->play();
    }
}

void rain_u::play_thunder(float volume)
{
    if (!thunder_sounds[0]) return;
    volume = std::clamp(volume, 0.0f, 1.0f);
    const float r = random.rand();
    // A random value of exactly 1 would index one past the last sound; the minimum brings it back.
    const unsigned index = std::min(RAIN_THUNDER_SOUNDS - 1, unsigned(r * float(RAIN_THUNDER_SOUNDS)));
    sound_u* sound = thunder_sounds[index].get();
    if (!sound) return;
    sound->gain = volume;
    sound->state |= SOUND_CHANGED;
    // A thunder that is still playing only takes the new volume and is not started again.
    if (!is_playing(sound)) sound->play();
}

void rain_u::update()
{
    const float dt = game_frame_seconds();
    if (thunder_on) {
        thunder_timer -= dt;
        if (thunder_timer <= 0.0f) {
            // For v_rand from 0 to 1 the next strike comes 10 to 50 seconds later. The timer
            // stands still while the intensity is too low for thunder.
            thunder_timer = v_rand() * 40.0f + 10.0f;
            if (environment) environment->lightning = true;
            flash_timer = FLASH_SECONDS;
            play_thunder(v_rand() + 0.5f);
        }
    }
    // Counted outside the thunder test, so a flash already lit still goes out after the intensity
    // drops.
    if (flash_timer > 0.0f) {
        flash_timer -= dt;
        if (flash_timer <= 0.0f && environment) environment->lightning = false;
    }
}

void rain_u::render(bool reflection)
{
    if (!active || vertex_count == 0 || !buffer_) return;
    vec3_t translation;
    if (!reflection) {
        box_centre = precipitation_box_centre(gfx_camera_inverse(), half_extents);
        if (restart) {
            previous_centre = box_centre;
            restart = false;
        }
        // box_centre must be set by now, since the move tests streaks against the no-weather area
        // in world space. The step is previous minus new centre, so the streaks keep their place
        // in the world while the box moves on.
        move_streaks(precipitation_box_step(previous_centre, box_centre, half_extents));
        previous_centre = box_centre;
        translation = box_centre;
    } else {
        gfx_get_camera(&translation);
    }
    if (!proto_) return;
    if (vek4pp_model_u* model = model_packet_.get()) matrix_set_translate(&model->matrix, translation);
    rain_stream.positions = positions_;
    rain_stream.texcoords = texcoords_;
    rain_stream.vertex_count = vertex_count;
    gfx_queue_proto(proto_);
}

void rain_u::move_streaks(const vec3_t& delta)
{
    if (!buffer_) return;
    const no_weather_item_u* area = environment ? environment->get_no_weather_item() : nullptr;
    if (area) {
        const bool inside = area->contains(box_centre);
        if (inside != in_no_weather) switch_sounds(inside);
        in_no_weather = inside;
    } else {
        if (in_no_weather) switch_sounds(false);
        in_no_weather = false;
    }
    const vec3_t m = fall_direction * (fall_speed * game_frame_seconds()) + delta;
    const float s = random.rand() * 0.7f + 0.6f;
    const vec3_t ms = m * s;
    // The whole pool moves, including streaks beyond the drawn count, so those a rising intensity
    // adds are already spread through the box. Odd streaks take the plain step and even ones a
    // step scaled by 0.6 to 1.3, which keeps them from falling in lockstep.
    for (int32_t i = 0; i < max_streaks; ++i) {
        const vec3_t& step = (i & 1) ? m : ms;
        vec3_t* v = positions_ + 3 * i;
        v[0] += step;
        v[1] += step;
        v[2] += step;
    }
    for (int32_t i = 0; i < max_streaks; ++i) {
        vec3_t* v = positions_ + 3 * i;
        // A hidden streak is stored lowered by PRECIPITATION_HIDE_DEPTH. Adding the depth back
        // makes it wrap by its true height; otherwise the lowering itself would count as leaving
        // the box.
        const float lift = hidden_[i] ? PRECIPITATION_HIDE_DEPTH : 0.0f;
        const vec3_t first = v[0] + vec3_t(0, lift, 0);
        for (unsigned k = 0; k < 3; ++k) {
            // Truncation gives 0 inside the box. With a half extent of 10, a first corner at -12
            // gives -1 and a shift of +20, landing at 8. All three corners take the same shift, so
            // the streak keeps its shape.
            const float n = std::trunc(first[k] * reciprocal_extents[k]);
            if (std::fabs(n) < 1.0f) continue;
            const float shift = -2.0f * n * half_extents[k];
            for (unsigned j = 0; j < 3; ++j) v[j][k] += shift;
        }
        const vec3_t point = box_centre + v[1] + vec3_t(0, hidden_[i] ? PRECIPITATION_HIDE_DEPTH : 0.0f, 0);
        // The flag ensures the depth is taken off once on entering the area and added once on
        // leaving. With no area, hidden streaks are raised again here.
        if (area && area->contains(point)) {
            if (!hidden_[i]) {
                hidden_[i] = 1;
                for (unsigned j = 0; j < 3; ++j) v[j].y -= PRECIPITATION_HIDE_DEPTH;
            }
        } else if (hidden_[i]) {
            hidden_[i] = 0;
            for (unsigned j = 0; j < 3; ++j) v[j].y += PRECIPITATION_HIDE_DEPTH;
        }
    }
}

}  // namespace zelvo
