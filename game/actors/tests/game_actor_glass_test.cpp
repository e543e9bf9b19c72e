// The windscreen glass: nothing done while dry, the same drops from the same set-up and
// weather, a drop's stages, fade and flow, the spawn delays by weather and blade, the
// blade's sweep, the materials by the weather's sign, a clone without drops, and the cab's
// two glasses on the blades' pivots taking the blade's angle.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "game/actors/game_actor_glass.h"
#include "game/model/model_object.h"
#include "game_actor_sim.h"
#include "zxshared/render/material_unit.h"
#include "zxshared/render/r_proto.h"
#include "zxcore/math/matrix_ops.h"
#include "zxshared/render/parameter_packet.h"

namespace zelvo {
namespace {

class game_actor_glass : public game_actor_sim {
protected:
    // A set-up glass of a 1 x 1 blade whose spawn area reaches 1 to the left.
    game_actor_glass_u* make_glass(float weather = 0.0f)
    {
        auto* glass = static_cast<game_actor_glass_u*>(make_unit(game_actor_glass_u::unit_descriptor));
        EXPECT_TRUE(glass->setup(vec3_t(0.1f, -0.5f, -1.2f), 1.0f, 1.0f, 1.0f, 0.0f));
        glass->set_weather(weather);
        return glass;
    }
    static glass_drop_t* drops(game_actor_glass_u* glass) { return const_cast<glass_drop_t*>(glass->get_drops()); }
    // Only slot 0 takes a drop now (at its spawn point and the height y); the others wait.
    static void land_one(game_actor_glass_u* glass, float y)
    {
        for (uint32_t i = 0; i < glass->get_drop_count(); ++i) drops(glass)[i].spawn_timer = i ? 1000.0f : 0.0f;
        glass->update(0.001f);
        ASSERT_TRUE(drops(glass)[0].alive);
        drops(glass)[0].y = y;
    }
    static float half_size(game_actor_glass_u* glass, uint32_t i)
    {
        const vec3_t* q = glass->get_quads() + 4 * i;
        return (q[2].x - q[0].x) * 0.5f;
    }
    // Whether the last drawing loaded the camera packet with the eye placement below.
    static bool is_drawn(game_actor_glass_u* glass)
    {
        if (!glass->get_camera()) return false;
        vec3_t at;
        mult_zero_matrix(&at, glass->get_camera()->matrix_inv);
        return std::fabs(at.x - 1.0f) < 1e-5f && std::fabs(at.y - 2.0f) < 1e-5f && std::fabs(at.z - 3.0f) < 1e-5f;
    }
    const placement_t eye{vec3_t(1.0f, 2.0f, 3.0f), quat_t::zero};
};

TEST_F(game_actor_glass, a_dry_glass_without_drops_does_nothing_and_draws_nothing)
{
    game_actor_glass_u* glass = make_glass(0.0f);
    ASSERT_EQ(glass->get_drop_count(), GLASS_DROPS);
    std::vector<glass_drop_t> before(glass->get_drops(), glass->get_drops() + GLASS_DROPS);
    glass->update(10.0f);
    EXPECT_FALSE(glass->is_active());
    EXPECT_EQ(std::memcmp(before.data(), glass->get_drops(), sizeof(glass_drop_t) * GLASS_DROPS), 0)
        << "not even the spawn timers run";
    glass->queue_render(eye);
    EXPECT_FALSE(is_drawn(glass));
    // Sheltered in the rain: no drop lands, and once none is alive the glass rests again.
    glass->set_weather(1.0f);
    glass->sheltered = 1;
    glass->update(0.1f);
    EXPECT_FALSE(glass->is_active());
    glass->sheltered = 0;
    glass->update(6.0f);
    EXPECT_TRUE(glass->is_active());
    glass->queue_render(eye);
    EXPECT_TRUE(is_drawn(glass)) << "a wet glass is drawn from the eye";
}

TEST_F(game_actor_glass, two_glasses_set_up_alike_hold_the_same_drops)
{
    game_actor_glass_u* a = make_glass(0.7f);
    game_actor_glass_u* b = make_glass(0.7f);
    for (float step : {0.5f, 1.0f, 0.25f, 2.0f, 0.1f, 3.0f}) {
        for (game_actor_glass_u* glass : {a, b}) {
            glass->update_airflow(30.0f, 0.5f, step);
            glass->update(step);
            glass->set_wiper_angle(step);
        }
    }
    ASSERT_EQ(a->get_block_size(), b->get_block_size());
    EXPECT_EQ(std::memcmp(a->get_drops(), b->get_drops(), a->get_block_size()), 0);
    unsigned alive = 0;
    for (uint32_t i = 0; i < GLASS_DROPS; ++i) alive += a->get_drops()[i].alive;
    EXPECT_GT(alive, 100u) << "the rain left drops on the glass";
}

TEST_F(game_actor_glass, a_drop_splashes_through_its_stages_runs_and_fades_out_by_five_seconds)
{
    game_actor_glass_u* glass = make_glass(1.0f);
    land_one(glass, 0.5f);
    glass_drop_t& drop = drops(glass)[0];
    const float shape_u = 0.25f * float(drop.shape >> 1);
    const float shape_v = 0.25f * float(drop.shape & 1);
    const float landed = half_size(glass, 0);
    EXPECT_GE(landed, 0.01f - 1e-6f);
    EXPECT_LE(landed, 0.02f + 1e-6f);
    struct row_t {
        float dt;  // to reach the age
        uint8_t stage;
        float u, v;  // the stage's quadrant
        float size;  // half size over the landed one
    };
    const row_t rows[] = {
        {0.05f, 0, 0.5f, 0.5f, 1.0f},  // 0.05 s: just landed
        {0.1f, 1, 0.5f, 0.0f, 0.75f},  // 0.15 s
        {0.1f, 2, 0.0f, 0.0f, 0.5f},   // 0.25 s
        {0.1f, 3, 0.0f, 0.5f, 0.5f},   // 0.35 s: running
    };
    for (const row_t& row : rows) {
        glass->update(row.dt);
        EXPECT_EQ(drop.stage, row.stage) << drop.age;
        const float* uv = glass->get_texcoords();
        const float u = row.u + shape_u, v = row.v + shape_v;
        const float expected[8] = {u, v, u, v + 0.25f, u + 0.25f, v + 0.25f, u + 0.25f, v};
        for (int k = 0; k < 8; ++k) EXPECT_NEAR(uv[k], expected[k], 1e-6f) << drop.age << " at " << k;
        EXPECT_NEAR(half_size(glass, 0), landed * row.size, 1e-5f) << drop.age;
    }
    // Stretching from 0.4 s: the leading (lower) edge runs stretch times as fast.
    const vec3_t* q = glass->get_quads();
    const float low = q[0].y, high = q[1].y;
    glass->update(0.1f);
    const float vy = (0.0f - 0.22f) * 0.1f * 0.06f;
    EXPECT_NEAR(q[0].y - low, vy * drop.stretch, 1e-6f);
    EXPECT_NEAR(q[1].y - high, vy, 1e-6f);

    // The fade: white with alpha (5 - t) x 127 from 3 s, dead at 5 s.
    struct fade_t {
        float age;
        uint32_t alpha;
        bool alive;
    };
    const fade_t fades[] = {{2.5f, 255, true}, {3.0001f, 254, true}, {4.0f, 127, true}, {4.999f, 0, true}, {5.0005f, 0, false}};  // dead from 5 s
    for (const fade_t& fade : fades) {
        drop.age = fade.age - 0.0001f;
        drop.y = 0.5f;
        glass->update(0.0001f);
        EXPECT_EQ(bool(drop.alive), fade.alive) << fade.age;
        if (fade.alive) {
            for (int k = 0; k < 4; ++k) EXPECT_EQ(glass->get_colours()[k], (fade.alpha << 24) | 0xFFFFFFu) << fade.age;
        } else {
            for (int k = 0; k < 8; ++k) EXPECT_EQ(glass->get_texcoords()[k], 0.0f) << "a dead drop shows nothing";
        }
    }
}

TEST_F(game_actor_glass, drops_run_down_at_rest_and_up_in_the_full_airflow)
{
    struct row_t {
        float airflow;
        float vy_per_second;
    };
    const row_t rows[] = {{0.0f, -0.22f * 0.06f}, {0.55f, 0.33f * 0.06f}, {0.22f, 0.0f}};
    for (const row_t& row : rows) {
        game_actor_glass_u* glass = make_glass(1.0f);
        land_one(glass, 0.5f);
        glass->airflow = row.airflow;
        glass->side_factor = 0.5f;
        const glass_drop_t before = glass->get_drops()[0];
        glass->update(0.02f);
        EXPECT_NEAR(glass->get_drops()[0].y - before.y, row.vy_per_second * 0.02f, 1e-7f) << row.airflow;
        EXPECT_NEAR(glass->get_drops()[0].x - before.x, row.vy_per_second * 0.02f * 0.5f, 1e-7f) << row.airflow;
    }
    // The airflow follows the truck at 0.5 a second within 0 .. 0.55.
    game_actor_glass_u* glass = make_glass(1.0f);
    glass->update_airflow(80.0f, 2.0f, 0.5f);
    EXPECT_FLOAT_EQ(glass->airflow, 0.25f);
    EXPECT_FLOAT_EQ(glass->side_factor, -0.8f);
    glass->update_airflow(80.0f, 0.0f, 1.0f);
    EXPECT_FLOAT_EQ(glass->airflow, 0.55f);
    glass->update_airflow(0.0f, 0.0f, 2.0f);
    EXPECT_FLOAT_EQ(glass->airflow, 0.0f);
}

TEST_F(game_actor_glass, spawn_delays_grow_as_the_weather_lightens_and_double_while_the_blade_moves)
{
    struct row_t {
        float weather;
        bool blade;
        float longest;
    };
    const row_t rows[] = {
        {1.0f, false, 2.3f},  {0.98f, false, 2.3f},        {-1.0f, false, 2.3f},
        {0.5f, false, 5.8f},  {-0.5f, false, 2.3f + 10.5f}, {1.0f, true, 4.6f},
    };
    for (const row_t& row : rows) {
        game_actor_glass_u* glass = make_glass(row.weather);
        for (uint32_t i = 0; i < GLASS_DROPS; ++i) drops(glass)[i].spawn_timer = 0.0f;
        if (row.blade) glass->set_wiper_angle(0.0f);
        glass->update(0.001f);
        float longest = 0.0f;
        for (uint32_t i = 0; i < GLASS_DROPS; ++i) longest = std::max(longest, glass->get_drops()[i].spawn_timer);
        EXPECT_LT(longest, row.longest) << row.weather << (row.blade ? " with the blade" : "");
        EXPECT_GT(longest, row.longest * 0.9f) << row.weather << (row.blade ? " with the blade" : "");
    }
}

TEST_F(game_actor_glass, the_blade_clears_the_drops_it_swept_within_its_reach)
{
    game_actor_glass_u* glass = make_glass(1.0f);
    struct row_t {
        float x, y;
        bool wiped[3];  // by the sweeps from 0.14 up to 0.5 rad, on up to 1.0, back down to 0.6
    };
    const row_t rows[] = {
        {0.3f, 0.1f, {true, false, false}},    // between the first sweep's blade lines
        {0.68f, 0.2f, {false, false, false}},  // in the first sector, at the pivot distance 0.7 or more
        {0.1f, 0.3f, {false, false, false}},   // above every sector
        {0.2f, 0.25f, {false, true, true}},    // in the upper sectors, swept up and back down
        {-0.3f, 0.1f, {false, false, false}},  // left of the pivot
    };
    const unsigned n = sizeof rows / sizeof rows[0];
    for (unsigned i = 0; i < GLASS_DROPS; ++i) drops(glass)[i].alive = 0;
    glass->set_wiper_angle(0.14f);
    const float angles[3] = {0.5f, 1.0f, 0.6f};
    for (unsigned sweep = 0; sweep < 3; ++sweep) {
        for (unsigned i = 0; i < n; ++i) {
            drops(glass)[i].alive = 1;
            drops(glass)[i].x = rows[i].x;
            drops(glass)[i].y = rows[i].y;
        }
        glass->set_wiper_angle(angles[sweep]);
        for (unsigned i = 0; i < n; ++i)
            EXPECT_EQ(!glass->get_drops()[i].alive, rows[i].wiped[sweep]) << "drop " << i << ", sweep " << sweep;
    }
}

TEST_F(game_actor_glass, the_weathers_sign_picks_snow_or_rain_and_a_clone_has_no_drops)
{
    game_actor_glass_u* glass = make_glass(0.0f);
    const resource_tie_t<material_u> rain = get_material(string(GLASS_RAIN_MATERIAL));
    const resource_tie_t<material_u> snow = get_material(string(GLASS_SNOW_MATERIAL));
    ASSERT_NE(rain.get(), nullptr);
    ASSERT_NE(snow.get(), nullptr);
    ASSERT_NE(rain.get(), snow.get());
    struct row_t {
        float weather;
        const material_u* material;
    };
    const row_t rows[] = {{0.5f, rain.get()}, {-0.5f, snow.get()}, {0.0f, snow.get()}, {1.0f, rain.get()}};
    for (const row_t& row : rows) {
        glass->set_weather(row.weather);
        EXPECT_EQ(glass->get_proto()->get_material().get(), row.material) << row.weather;
    }
    glass->update(6.0f);
    ASSERT_TRUE(glass->is_active());
    auto* copy = static_cast<game_actor_glass_u*>(hold(glass->clone()));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->get_drops(), nullptr);
    EXPECT_EQ(copy->get_proto(), nullptr);
    copy->weather = 1.0f;
    copy->update(6.0f);
    copy->set_wiper_angle(0.3f);
    copy->queue_render(eye);
    EXPECT_FALSE(copy->is_active()) << "a glass never set up draws nothing";
}

TEST_F(game_actor_glass, the_cab_sets_its_glasses_on_the_blade_pivots_and_hands_them_the_blade)
{
    game_actor_u* truck = started_actor();
    game_actor_glass_u* left = truck->get_glass(0);
    game_actor_glass_u* right = truck->get_glass(1);
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    // The sample modern cab's blades turn at (-0.55, -0.6, -1.25) and (0.45, -0.6, -1.3).
    EXPECT_NEAR(left->origin.x, -0.55f, 1e-5f);
    EXPECT_NEAR(left->origin.z, -1.3f, 1e-5f) << "the left glass lies in the right one's plane";
    EXPECT_NEAR(right->origin.x, 0.45f, 1e-5f);
    EXPECT_NEAR(right->origin.y, -0.6f, 1e-5f);
    EXPECT_FLOAT_EQ(left->wiper_size.x, 0.5f);
    EXPECT_FLOAT_EQ(right->wiper_size.x, 1.0f);
    EXPECT_FLOAT_EQ(left->spawn_area[0], -0.5f * 1.15f);

    truck->set_glass_weather(-0.4f);
    truck->load_interior();
    EXPECT_NE(truck->get_glass(0), left) << "new glasses";
    EXPECT_EQ(truck->get_glass(0)->weather, -0.4f) << "which keep the weather";
    left = truck->get_glass(0);
    truck->switch_wipers();
    truck->update_cab(0.3f);
    const float a = truck->wiper_angle * 0.0174533f;
    EXPECT_NEAR(left->wiper.x, std::cos(a) * 0.5f, 1e-5f);
    EXPECT_NEAR(left->wiper.y, std::sin(a) * 0.55f, 1e-5f);
}

}  // namespace
}  // namespace zelvo
