// Particle generators: emission times and counts, the spawn path, fading, the colour
// ramp, list order, the seeded draws, a dead model, the faults of bad settings, and the
// set's registration and hook-up operations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

#include "game/engine_api.h"
#include "game/render/packets/global_packets.h"
#include "game/render/particles/tests/particle_world.h"
#include "zxcore/math/rotation.h"
#include "zxcore/testing/capture_log.h"
#include "zxshared/render/r_proto.h"

namespace zelvo {
namespace {

// Shorter than a period of 0.125 s (7.5 frames), so at that rate one such update emits at most one
// particle.
constexpr float FRAME = 1.0f / 60.0f;

class particle_gens : public particle_world {};

// Runs frames updates of dt, recording the frame index of every new particle (the count
// after the update above the count before less none died: the tests pick lives that do
// not end inside the run, or read counts only).
struct run_t {
    std::vector<int> spawn_frames;
    unsigned most_alive = 0;
};

// Counts are compared around each update, so a birth in the same frame as a death leaves no
// record. When the count falls the inner loop does not run. most_alive is read after the update
// and so misses nothing that lasts to the end of a frame.
run_t run(particle_gen_u* gen, float dt, int frames, bool emit = true)
{
    run_t r;
    for (int f = 0; f < frames; ++f) {
        const unsigned before = gen->get_particle_count();
        gen->update(dt, emit);
        const unsigned after = gen->get_particle_count();
        for (unsigned k = before; k < after; ++k) r.spawn_frames.push_back(f);
        r.most_alive = std::max(r.most_alive, after);
    }
    return r;
}

// Covers both ways the period is found: 3 / (25 - 1) = 0.125 s with 25 particles, and the fixed
// second with 0 or 1. In the last case a life of 0.5 s, at most 0.6 s with its variation, ends
// well before the next particle is due, so one is alive at most.
TEST_F(particle_gens, emit_one_particle_a_period_and_never_more_than_the_most)
{
    const struct {
        const char* name;
        float time_to_live;
        uint32_t most;
        float period;
        unsigned most_alive;  // over 10 s of 60 Hz frames
    } cases[] = {
        {"3 s, 25 at most", 3.0f, 25, 0.125f, 25},
        {"none", 3.0f, 0, 1.0f, 0},
        {"one at a time", 0.5f, 1, 1.0f, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        particle_gen_u* gen = new_generator();
        gen->time_to_live = c.time_to_live;
        gen->particles_max_count = c.most;
        // The settings must be in place by now: attaching the set derives the period from the life
        // and the most particles.
        new_set({gen});
        EXPECT_FLOAT_EQ(gen->get_period(), c.period);
        const run_t r = run(gen, FRAME, 600);
        EXPECT_EQ(r.most_alive, c.most_alive);
        if (c.most == 0) {
            EXPECT_TRUE(r.spawn_frames.empty());
            continue;
        }
        ASSERT_FALSE(r.spawn_frames.empty());
        EXPECT_EQ(r.spawn_frames[0], 0) << "the first update after attach emits";
        // Births fall on whole frames, so gaps of a 7.5-frame period come out as 7 or 8 frames.
        // The slack of 1.5 frames allows for this and for rounding: with 0.125 s the shortest gap
        // accepted is 0.1 s.
        for (size_t i = 1; i < r.spawn_frames.size(); ++i)
            EXPECT_GE(float(r.spawn_frames[i] - r.spawn_frames[i - 1]) * FRAME, c.period - 1.5f * FRAME) << i;
    }
    // 123 frames = 2.05 s of the first case: no particle has died yet (lives of at least
    // 2.4 s), and one came at 0 and every 0.125 s after.
    particle_gen_u* gen = new_generator();
    new_set({gen});
    run(gen, FRAME, 123);
    // 2.05 s hold 16 whole periods of 0.125 s (2.0 s), which with the particle at time 0 makes 17.
    EXPECT_EQ(gen->get_particle_count(), 17u);
}

// The set is attached at x = 0 and then moved to x = 3, so the generator's previous place and its
// present one differ when the only update runs. Zero displacement takes the random spawn box out
// of the positions.
TEST_F(particle_gens, a_long_frame_spreads_its_particles_from_the_emitter_towards_where_it_was)
{
    particle_gen_u* gen = new_generator();
    gen->particle_displacement = vec3_t(0, 0, 0);
    const vec3_t was(0, 0, 0), now(3, 0, 0);
    particle_set_u* set = new_set({gen}, placement_t(was, quat_t()));
    set->get_node().set_relative(placement_t(now, quat_t()));
    gen->update(0.3f, true);
    const std::vector<particle_t> list = particles(gen);
    ASSERT_EQ(list.size(), 3u);
    // The share of the path covered in one period: -3 x 0.125 / 0.3 = -1.25. The three particles
    // are thus expected at x = 1.75, 0.5 and -0.75, the last one past the old place because three
    // periods (0.375 s) are longer than the frame.
    const vec3_t step = (was - now) * (0.125f / 0.3f);
    // Newest first (inserted at the front): the k-th spawned lies at now + k x step.
    for (unsigned k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        const vec3_t at = list[3 - k].position;
        EXPECT_NEAR(at.x, (now + step * float(k)).x, 1e-5f);
        EXPECT_EQ(at.y, 0.0f);
    }
    // Three periods less the frame, 0.375 - 0.3, is the wait left until the next particle.
    EXPECT_NEAR(gen->get_timer(), 0.075f, 1e-6f);
}

TEST_F(particle_gens, alpha_fades_by_the_coefficient_only_when_blending)
{
    for (bool blend : {false, true}) {
        SCOPED_TRACE(blend);
        particle_gen_u* gen = new_generator();
        gen->blend_alpha = blend;
        gen->base_alpha = 0.8f;
        // One particle at most keeps the list to the one followed here, even though the run of 1 s
        // reaches the next due time.
        gen->particles_max_count = 1;
        new_set({gen});
        // Emission comes after ageing within an update, so the particle leaves this one with its
        // full base alpha and only the ten updates below fade it.
        gen->update(FRAME, true);
        run(gen, 0.1f, 10);
        const std::vector<particle_t> list = particles(gen);
        ASSERT_EQ(list.size(), 1u);
        // Ten steps of 0.1 s multiply to one whole second: 0.8 x 0.3 = 0.24, which is 61 in the
        // top byte. The result depends on the time passed, not on the number of steps.
        const float expected = blend ? 0.8f * std::pow(0.3f, 0.1f * 10) : 0.8f;
        EXPECT_NEAR(list[0].alpha, expected, 1e-5f);
        EXPECT_EQ(list[0].color >> 24, uint32_t(list[0].alpha * 255.0f)) << "byte 3 is the alpha";
        EXPECT_EQ(list[0].color & 0xFFFFFF, 0xFFFFFFu) << "the default ramp is white";
    }
}

// Checks the generator's ramp through its load calls, then particle_build_ramp alone with keys out
// of order. Neighbouring segments give the same colour at their shared key, so the expected values
// do not depend on which one wrote last.
TEST_F(particle_gens, the_ramp_runs_backwards_from_the_keys)
{
    particle_gen_u* gen = loose_generator();
    for (unsigned i = 0; i < PARTICLE_RAMP_SIZE; ++i) ASSERT_EQ(gen->get_ramp()[i], 0x00FFFFFFu) << i;

    const int32_t positions[PARTICLE_KEY_COUNT] = {0, 64, 128, 192, 255};
    const uint32_t colors[PARTICLE_KEY_COUNT] = {0x000000FF, 0x0000FF00, 0x00FF0000, 0x00102030, 0x00FFFFFF};
    gen->_call_pre_load();
    EXPECT_EQ(gen->key_pos.count, 0u) << "the file's keys replace the defaults";
    for (unsigned k = 0; k < PARTICLE_KEY_COUNT; ++k) {
        gen->key_pos.append(positions[k]);
        gen->key_color.append(colors[k]);
    }
    ASSERT_TRUE(gen->_call_post_load());
    for (unsigned s = 0; s + 1 < PARTICLE_KEY_COUNT; ++s) {
        const int32_t p0 = positions[s], p1 = positions[s + 1];
        for (int32_t j = p0; j <= p1; ++j) {
            uint32_t expected = 0;
            for (unsigned b = 0; b < 3; ++b) {
                const float c0 = float((colors[s] >> (8 * b)) & 0xFF), c1 = float((colors[s + 1] >> (8 * b)) & 0xFF);
                // For example position 32 lies halfway between the first two keys: byte 0 is 255 -
                // 127.5 and byte 1 is 0 + 127.5, both truncated to 127, so entry 223 is 0x7F7F.
                expected |= uint32_t(int(c0 + float(j - p0) * (c1 - c0) / float(p1 - p0))) << (8 * b);
            }
            ASSERT_EQ(gen->get_ramp()[255 - j], expected) << "position " << j;
        }
    }
    EXPECT_EQ(gen->get_ramp()[255], 0x000000FFu) << "key 0 at the end";

    // A segment that runs backwards writes nothing; entries no segment covers keep theirs.
    uint32_t ramp[PARTICLE_RAMP_SIZE];
    // A fill value that no segment produces, so untouched entries can be told from written ones.
    std::fill(std::begin(ramp), std::end(ramp), 0xDEADu);
    // Segment 0 writes position 0 alone, segment 1 climbs from 0 to 200 over positions 0 to 200,
    // segment 2 runs from 200 back to 100 and writes nothing, and segment 3 writes position 100
    // alone with its first key's 0x55, so 0x77 appears nowhere.
    particle_build_ramp({0, 0, 200, 100, 100}, {0x0, 0x0, 0xC8, 0x55, 0x77}, ramp);
    for (int32_t j = 0; j <= 200; ++j) {
        const uint32_t expected = j == 100 ? 0x55u : uint32_t(j);  // segment 1 climbs 1 a step; key 3 at 100
        ASSERT_EQ(ramp[255 - j], expected) << j;
    }
    for (int32_t j = 201; j <= 255; ++j) ASSERT_EQ(ramp[255 - j], 0xDEADu) << j;
}

TEST_F(particle_gens, list_order_up_draws_the_newest_last)
{
    for (bool up : {false, true}) {
        SCOPED_TRACE(up);
        particle_gen_u* gen = new_generator();
        gen->list_order_up = up;
        new_set({gen});
        // 20 frames are 0.333 s: particles come at 0, 0.125 and 0.25 s, which gives the three
        // expected below.
        run(gen, FRAME, 20);
        const std::vector<particle_t> list = particles(gen);
        ASSERT_EQ(list.size(), 3u);
        // The newest has the longest life left relative to its draw; compare ages by the
        // size, which grows the same for all.
        const bool newest_last = list.back().size.x < list.front().size.x;
        // The size tells the age only while all particles are born equally large; a size variation
        // would break this comparison.
        EXPECT_EQ(newest_last, up);
    }
}

// Variation and rotation are switched on so that the random draws show in the fields. One
// generator finishes its whole run before the other starts, so random state shared between them
// would make the lists differ.
TEST_F(particle_gens, generators_made_alike_give_the_same_particles)
{
    particle_gen_u* a = new_generator();
    particle_gen_u* b = new_generator();
    for (particle_gen_u* gen : {a, b}) {
        gen->particle_size_var = vec2_t(0.3f, 0.2f);
        gen->live_rotation = 2.0f;
    }
    new_set({a});
    new_set({b});
    run(a, FRAME, 90);
    run(b, FRAME, 90);
    const std::vector<particle_t> pa = particles(a), pb = particles(b);
    ASSERT_EQ(pa.size(), pb.size());
    ASSERT_FALSE(pa.empty());
    // Bytes are compared, not values within a tolerance: the same draws through the same
    // arithmetic must give the same bits.
    for (size_t i = 0; i < pa.size(); ++i) EXPECT_EQ(std::memcmp(&pa[i], &pb[i], sizeof(particle_t)), 0) << i;
}

// Repeats the spawn arithmetic with a second generator of the same seed. Eight draws are taken, in
// this order: size x, size y, three for the position, life, acceleration, rotation speed. Adding,
// dropping or moving a draw in the spawn shifts all later values and fails here.
TEST_F(particle_gens, the_first_particle_takes_its_draws_in_order_from_the_seed)
{
    particle_gen_u* gen = new_generator();
    gen->particle_size = vec2_t(2.0f, 1.5f);
    gen->particle_size_var = vec2_t(0.5f, 0.25f);
    gen->particle_displacement = vec3_t(1.0f, 2.0f, 3.0f);
    gen->flow_speed = vec3_t(0.5f, 1.0f, 0.0f);
    gen->flow_speed_acc = vec3_t(0.0f, 2.0f, 1.0f);
    gen->live_rotation = 4.0f;
    gen->time_to_live = 2.0f;
    const quat_t turn(0.9238795f, 0.0f, 0.3826834f, 0.0f);  // 45 degrees about y
    const vec3_t at(1, 2, 3);
    new_set({gen}, placement_t(at, turn));
    // An update of 0 seconds still emits, since the timer starts at 0, and leaves the particle
    // neither aged nor moved, so its fields are those of the spawn.
    gen->update(0.0f, true);
    const std::vector<particle_t> list = particles(gen);
    ASSERT_EQ(list.size(), 1u);
    const particle_t& p = list[0];

    mt_random_t r(4357);
    const auto next = [&r] { return float(r.next_float()); };
    // A draw in 0..1 becomes a factor of 1 plus or minus the variation: x lies in 1..3 and y in
    // 1.125..1.875.
    const float sx = 2.0f * (1.0f + (2.0f * next() - 1.0f) * 0.5f);
    const float sy = 1.5f * (1.0f + (2.0f * next() - 1.0f) * 0.25f);
    // Drawn into named values because C++ leaves the order of evaluation of call arguments open.
    // The first draw goes to z and the third to x. The box is one-sided: it reaches from the
    // emitter to the full displacement and is not centred on it.
    const float r1 = next(), r2 = next(), r3 = next();
    const vec3_t position = at + normal_rotate(vec3_t(r3 * 1.0f, r2 * 2.0f, r1 * 3.0f), turn);
    // The life varies by a fifth either way, here 1.6 to 2.4 s.
    const float life = 2.0f * (1.0f + (2.0f * next() - 1.0f) * 0.2f);
    const vec3_t velocity = normal_rotate(vec3_t(0.5f, 1.0f, 0.0f), turn);
    // The acceleration is scaled by 0.6 to 1 while the velocity takes no draw.
    const vec3_t acceleration = normal_rotate(vec3_t(0.0f, 2.0f, 1.0f), turn) * (0.6f + 0.4f * next());
    const float angle_speed = next() * 4.0f / 2.0f;

    EXPECT_FLOAT_EQ(p.size.x, sx);
    EXPECT_FLOAT_EQ(p.size.y, sy);
    EXPECT_EQ(p.position, position);
    EXPECT_FLOAT_EQ(p.life, life);
    EXPECT_EQ(p.velocity, velocity);
    EXPECT_EQ(p.acceleration, acceleration);
    EXPECT_FLOAT_EQ(p.angle_speed, angle_speed);
    EXPECT_EQ(p.angle, 0.0f);
    // A newborn looks up entry 255, where key 0 lies, and the base alpha of 1 gives the top byte
    // 0xFF.
    EXPECT_EQ(p.color, 0xFF000000u | gen->get_ramp()[255]);
}

TEST_F(particle_gens, a_missing_or_dead_model_freezes_update_and_render)
{
    particle_gen_u* gen = new_generator();
    particle_set_u* set = new_set({gen});
    run(gen, FRAME, 10);
    const std::vector<particle_t> before = particles(gen);
    ASSERT_FALSE(before.empty());
    unit_base_t* model = gen->model;
    model->destroy();
    // Half a second would age the particles and make four more due, so an unchanged list shows
    // that neither happened.
    run(gen, FRAME, 30);
    set->queue_render();
    const std::vector<particle_t> after = particles(gen);
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) EXPECT_EQ(std::memcmp(&after[i], &before[i], sizeof(particle_t)), 0);
    EXPECT_TRUE(take_queued().empty());
    // Sizing again frees the block made while the model was alive.
    gen->prepare_buffers();
    EXPECT_EQ(gen->get_vertices(), nullptr) << "no block without a live model";
}

TEST_F(particle_gens, bad_settings_are_refused_soundly)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (float life : {0.0f, -1.0f, nan}) {
        SCOPED_TRACE(life);
        capture_log_t log;
        particle_gen_u* gen = new_generator();
        gen->time_to_live = life;
        new_set({gen});
        run(gen, FRAME, 120);
        // Long frames as well as short ones must emit nothing, and none of these updates may
        // repeat the error from attaching.
        run(gen, 5.0f, 2);
        EXPECT_EQ(gen->get_particle_count(), 0u);
        EXPECT_EQ(log.count(message_t::TYPE_ERROR), 1u) << "once";
    }
    {
        SCOPED_TRACE("a timer of exactly 0");
        particle_gen_u* gen = new_generator();
        gen->particle_displacement = vec3_t(0, 0, 0);
        particle_set_u* set = new_set({gen}, placement_t(vec3_t(0, 0, 0), quat_t()));
        set->get_node().set_relative(placement_t(vec3_t(4, 0, 0), quat_t()));
        // The emitter has moved 4 units but no time has passed, so a share of the path taken as
        // period / dt would divide by zero.
        gen->update(0.0f, true);
        const std::vector<particle_t> list = particles(gen);
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].position, vec3_t(4, 0, 0)) << "the step is zero";
    }
    {
        SCOPED_TRACE("three keys and a position of 300");
        capture_log_t log;
        particle_gen_u* gen = loose_generator();
        gen->_call_pre_load();
        for (int32_t p : {0, 128, 255}) gen->key_pos.append(p);
        for (uint32_t c : {0x0u, 0x10u, 0x20u}) gen->key_color.append(c);
        // A wrong number of keys does not fail the load: the call still returns true with the five
        // default keys back in place.
        ASSERT_TRUE(gen->_call_post_load());
        EXPECT_TRUE(log.contains("[particle] A particle generator needs 5 colour keys (key_pos 3, key_color 3); it "
                                 "keeps the default keys."));
        EXPECT_EQ(gen->key_pos.count, 5u);
        for (unsigned i = 0; i < PARTICLE_RAMP_SIZE; ++i) ASSERT_EQ(gen->get_ramp()[i], 0x00FFFFFFu) << i;
        uint32_t ramp[PARTICLE_RAMP_SIZE] = {};
        // Only the last segment spans more than one position. It is cut at 255, where the blend
        // reaches 0xFF in entry 0; unclamped, 255 - 300 would index before the ramp.
        particle_build_ramp({0, 0, 0, 0, 300}, {0, 0, 0, 0, 0xFF}, ramp);
        EXPECT_EQ(ramp[0], 0xFFu) << "clamped to 255";
    }
    {
        SCOPED_TRACE("a 40000-vertex model with 25 particles");
        capture_log_t log;
        particle_gen_u* gen = new_generator();
        // The generator owns its model, so the old one is released before the pointer is replaced.
        unit_base_t::release_owned(gen->model);
        std::vector<float> many(3 * 40000, 0.0f);
        gen->model = new_model(many, {0, 1, 2});
        particle_set_u* set = new_set({gen});
        // 16-bit indices reach 65536 vertices: one copy of 40000 fits, two would need 80000.
        EXPECT_EQ(gen->get_drawn_capacity(), 1u);
        EXPECT_TRUE(log.contains("[particle] 25 particles of a 40000-vertex model pass what 16-bit indices reach; 1 "
                                 "are drawn."));
        run(gen, FRAME, 60);
        // More particles than the block holds must be alive, or the render below would not show
        // that it stops at the capacity.
        ASSERT_GT(gen->get_particle_count(), 1u);
        set->queue_render();
        EXPECT_EQ(gen->get_vertex_count(), 40000u);
        EXPECT_EQ(gen->get_index_count(), 3u);
        EXPECT_EQ(log.count(message_t::TYPE_WARNING), 1u) << "once";
        take_queued();
    }
}

TEST_F(particle_gens, sets_update_by_the_hosts_frame_length_and_model_sets_draw_in_eye_space)
{
    const auto saved = engine_api_table.sys_get_lastdelta;
    // The table is shared by the whole process, so the entry is put back below. The checks until
    // then are EXPECTs, which carry on after a failure; an ASSERT would return and leave this
    // function in place.
    engine_api_table.sys_get_lastdelta = [] { return 0.3; };
    particle_gen_u* gen = new_generator();
    particle_set_u* set = new_set({gen}, placement_t(), true);
    EXPECT_EQ(set->get_packets(), pp_array_eye_space);
    EXPECT_EQ(gen->get_proto()->parameter_packets, pp_array_eye_space);
    set->update();
    EXPECT_EQ(gen->get_particle_count(), 3u);
    set->emit = false;
    // Of the 0.3 s update, 0.075 s are still waiting time and the rest would make two more
    // particles due. The lives of at least 2.4 s outlast both updates, so the count stays at 3.
    set->update();
    EXPECT_EQ(gen->get_particle_count(), 3u) << "no spawning, the old ones still live";
    engine_api_table.sys_get_lastdelta = saved;

    // A clone copies the generators with their attributes and ramp.
    gen->key_color[4] = 0x00123456;
    // Changing a key does not touch the ramp; this call rebuilds it. Key 4 at position 255 lands
    // in entry 0, which is the one read from the copy.
    gen->_call_post_load();
    auto* copy = static_cast<particle_set_u*>(set->clone());
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->get_generator_count(), 1u);
    EXPECT_NE(copy->get_generator(0), gen);
    EXPECT_EQ(copy->get_generator(0)->get_ramp()[0], 0x00123456u);
    EXPECT_EQ(copy->get_generator(0)->time_to_live, gen->time_to_live);
    unit_base_t::discard(copy);
}

}  // namespace
}  // namespace zelvo
