// The weather: the sky cross-fade with the sun fading, rain and snow rising and turning
// into each other by the road under the truck, the random weather steps, nightfall, saved
// games; the rain's streaks, sounds, thunder and box; the snow's flakes, wind and
// thresholds; areas without weather; and a particle block the host refuses.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "game/engine_api.h"
#include "game/game_proc.h"
#include "game/world/environment/rain.h"
#include "game/world/environment/snow.h"
#include "game/world/environment/tests/environment_test_fixture.h"
#include "game/world/points/no_weather_item.h"
#include "game/world/roads/road_item.h"
#include "soundbase/sound_unit.h"
#include "zxcore/math/matrix_kernels.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/render/matrix_stack.h"

namespace zelvo {
namespace {

// Host frame time in seconds for the next update(). The weather code reads it through
// sys_get_lastdelta, so a test can advance the rain, snow and weather timers without touching the
// game clock.
double host_delta = 0.0;
double test_host_delta() { return host_delta; }

// The item the environment takes to be under the truck. Null means no road at all, which is a
// different case from an ordinary road: falling snow goes on there. The pointer owns nothing; the
// fixture's roads_ keeps the roads alive.
const kdop_item_u* ground = nullptr;
const kdop_item_u* test_ground() { return ground; }

// The two lists run in parallel: entry i of sound_names describes sounds[i]. sound_named() depends
// on it, so whatever adds to one must add to the other.
std::vector<std::string> sound_names;
std::vector<sound_u*> sounds;

// Replaces the host's sound creation and notes name, flags and tag as one text, such as
// "/sound/environment/rain.ogg 4 10". The state starts at 0, so a flag seen later was set after
// creation.
sound_u* record_sound(const string& name, unsigned flags, int tag)
{
    sound_names.push_back(std::string(name.c_str()) + " " + std::to_string(flags) + " " + std::to_string(tag));
    sound_u* sound = static_cast<sound_u*>(sound_u::create_instance(unit_system_t::get_default()));
    sound->state = 0;
    sound->add_ref();  // the test's own look at it
    sounds.push_back(sound);
    return sound;
}

// Refuses whatever size is asked, which leads rain and snow down the path where they have no
// particles.
void* refuse_block(size_t) { return nullptr; }

// Puts both clocks, the ground and the sound creation in the test's hands. The engine table and
// the ground source are global, so what SetUp() replaces TearDown() must put back, or the next
// test inherits it.
class weather : public environment_test {
protected:
    void SetUp() override
    {
        environment_test::SetUp();
        road_item_u::register_class(bank);
        rain_u::register_class(bank);
        snow_u::register_class(bank);
        game_ = std::make_unique<game_proc_t>();
        saved_delta_ = engine_api_table.sys_get_lastdelta;
        saved_sound_ = engine_api_table._snd_create;
        // The hooks go in before a test calls make(), because the rain creates its sounds together
        // with the environment.
        engine_api_table.sys_get_lastdelta = test_host_delta;
        engine_api_table._snd_create = record_sound;
        host_delta = 0.0;
        ground = nullptr;
        environment_set_player_ground(test_ground);
        sound_names.clear();
        sounds.clear();
    }
    void TearDown() override
    {
        // Cut first, so that nothing asks for the ground once the roads below are released.
        environment_set_player_ground(nullptr);
        for (road_item_u* road : roads_) unit_base_t::release_owned(road);
        // Gives back the reference that record_sound() took for the test.
        for (sound_u* sound : sounds) unit_base_t::release_link(sound);
        sounds.clear();
        environment_test::TearDown();
        // The host's own functions return after the base has torn down, so calls made during that
        // teardown still meet the test's versions.
        engine_api_table.sys_get_lastdelta = saved_delta_;
        engine_api_table._snd_create = saved_sound_;
        game_.reset();
        unit_system_t::clean_garbage();
    }

    // An environment at 14:00 of a cloudy day with no cross-fade running.
    environment_u* make_at_two()
    {
        make();
        env->set_time_hours(14);
        env->reset_fog();
        return env;
    }
    // One frame of the given game and host time.
    void frame(double game_dt, double host_dt)
    {
        // Game time moves the sky cross-fade and the clock; host time moves the rain and snow
        // changes and the weather timer. frame(1.0, 0.0) is thus one second of cross-fade and, at
        // 60 to 1, one minute of the day.
        game_->last_delta = game_dt;
        host_delta = host_dt;
        env->update();
    }
    // A road with the road material and the side terrain materials.
    const road_item_u* road(uint32_t shader, uint16_t right = 0, uint16_t left = 0)
    {
        road_item_u* item = static_cast<road_item_u*>(road_item_u::create_instance(system));
        // The test holds its own reference until TearDown(), since ground is a bare pointer that
        // keeps nothing alive.
        item->add_ref();
        item->set_owned(true);
        item->road_shader = shader;
        // Side 0 takes the right terrain and side 1 the left. The rainless check looks at both, so
        // one matching side is enough.
        item->sides[0].terrain_shader = right;
        item->sides[1].terrain_shader = left;
        roads_.push_back(item);
        return item;
    }
    // Seeds the environment's generator so that its next draw meets the test.
    template <class TEST>
    void seed_next_draw(TEST test)
    {
        // Tries seeds from 1 upwards on a separate generator and gives the first fitting one to
        // the environment, whose next draw then repeats the probed value. A condition that no draw
        // can meet would loop forever, and any draw taken in between uses up the prepared one.
        for (uint32_t seed = 1;; ++seed) {
            mt_random_t probe(seed);
            // Narrowed to float as in the weather code, so a draw near a limit such as 0.87f falls
            // on the same side in both places.
            if (test(float(probe.next_float()))) {
                env->random.seed(seed);
                return;
            }
        }
    }
    // Rain falling at full strength, no transition running.
    void raining()
    {
        // Both values are needed. update() decides from the rain's own intensity whether a change
        // must start, while the windscreen compares the environment's copies. Setting them
        // directly leaves rain_change off. snowing() does the same for the snow.
        env->rain->set_intensity(1.0f);
        env->rain_intensity = 1.0f;
    }
    void snowing()
    {
        env->snow->set_intensity(1.0f);
        env->snow_intensity = 1.0f;
    }
    sound_u* sound_named(const std::string& name) const
    {
        // Takes the first match. In a test that calls make() twice this is the sound of the first
        // environment. The added space ends the name, so a longer name with the same beginning
        // does not match.
        for (size_t i = 0; i < sound_names.size(); ++i)
            if (sound_names[i].starts_with(name + " ")) return sounds[i];
        return nullptr;
    }

    std::unique_ptr<game_proc_t> game_;

private:
    // Every road made by road(), kept until TearDown() because ground may still point at any of
    // them.
    std::vector<road_item_u*> roads_;
    // The host's entries as SetUp() found them.
    decltype(engine_api_table.sys_get_lastdelta) saved_delta_ = nullptr;
    decltype(engine_api_table._snd_create) saved_sound_ = nullptr;
};

TEST_F(weather, bad_weather_fades_the_sky_and_the_sun_and_then_rain_or_snow_rises_over_fifteen_seconds)
{
    for (const bool snow_road : {false, true}) {
        SCOPED_TRACE(snow_road ? "on a snow road" : "on an ordinary road");
        make_at_two();
        // The ordinary case has no road under the truck at all. Rain is the choice for anything
        // but a snow road, so null leads to rain here.
        ground = snow_road ? road(7) : nullptr;
        ASSERT_EQ(env->current_texture, CLOUDY_WEATHER_SKY);
        env->set_weather_mode(WEATHER_BAD);
        // set_weather_mode() changes the mode alone; the cross-fade to the matching sky starts
        // when the lights are next updated.
        env->update_lights();
        EXPECT_EQ(env->old_texture, CLOUDY_WEATHER_SKY);
        EXPECT_EQ(env->current_texture, BAD_WEATHER_SKY);
        EXPECT_TRUE(env->skybox_transition_active);
        // Prepared now but drawn when the cross-fade ends. Host time stands still in the frames
        // between, so the weather timer cannot run out and take the draw first.
        seed_next_draw([](float r) { return r < 0.87f; });
        for (int second = 1; second < 25; ++second) {
            frame(1.0, 0.0);
            const float t = float(second) * 0.04f;
            EXPECT_FLOAT_EQ(env->get_crossfade(), t);
            // The sun's alpha is truncated, not rounded: after one second t is 0.04 and 0.96 x 255
            // = 244.8 gives 244, or 0xF4FFFFFF.
            EXPECT_EQ(env->flare_colour, 0x00FFFFFFu | (uint32_t((1.0f - t) * 255.0f) << 24)) << second;
        }
        // The 25th second ends the cross-fade. It also starts the rain or snow change, but with no
        // host time the intensity is still 0 after this frame.
        frame(1.0, 0.0);
        EXPECT_FALSE(env->skybox_transition_active);
        EXPECT_EQ(env->get_crossfade(), 1.0f);
        EXPECT_EQ(env->flare_colour, 0x00FFFFFFu) << "the sun is gone";
        EXPECT_EQ(env->rain_change, !snow_road);
        EXPECT_EQ(env->snow_change, snow_road);
        for (int second = 1; second <= 15; ++second) {
            // Now the clocks swap roles: the sky stands still and each host second adds 1/15, so
            // the third frame reaches 0.2.
            frame(0.0, 1.0);
            const float expected = float(second) / 15.0f;
            EXPECT_NEAR(snow_road ? env->snow_intensity : env->rain_intensity, expected, 1e-5f) << second;
            EXPECT_EQ(snow_road ? env->rain_intensity : env->snow_intensity, 0.0f);
        }
        EXPECT_FALSE(env->rain_change || env->snow_change);
        if (snow_road) {
            EXPECT_EQ(env->snow->get_intensity(), 1.0f);
            EXPECT_EQ(env->snow->visible_flakes, 2000u);
            // One signed value serves both: above zero is rain, below zero snow.
            EXPECT_LT(env->glass_weather, 0.0f) << "snow on the windscreen";
        } else {
            EXPECT_EQ(env->rain->get_intensity(), 1.0f);
            // Three vertices for each of the 1000 streaks.
            EXPECT_EQ(env->rain->vertex_count, 3000u);
            EXPECT_GT(env->glass_weather, 0.0f) << "rain on the windscreen";
        }
    }

    // With a draw of 0.87 nothing falls; in clear or cloudy weather the sun fades in.
    make_at_two();
    env->set_weather_mode(WEATHER_BAD);
    env->update_lights();
    // 0.87 itself counts as dry, because the weather code compares with a strict less-than.
    seed_next_draw([](float r) { return r >= 0.87f; });
    for (int second = 0; second < 25; ++second) frame(1.0, 0.0);
    EXPECT_FALSE(env->rain_change || env->snow_change);
    env->set_weather_mode(WEATHER_CLOUDY);
    env->update_lights();
    ASSERT_TRUE(env->skybox_transition_active);
    frame(5.0, 0.0);
    // The alpha rises from the 0 that the bad weather left behind, to about 51 of 255 after five
    // of the 25 seconds.
    EXPECT_EQ(env->flare_colour >> 24, uint32_t(5.0f * 0.04f * 255.0f)) << "fading in";
    for (int second = 0; second < 20; ++second) frame(1.0, 0.0);
    EXPECT_EQ(env->flare_colour, 0xFFFFFFFFu);
}

TEST_F(weather, rain_and_snow_turn_into_each_other_by_the_road_under_the_truck)
{
    // Raining onto a snow road: the rain fades while the snow rises; the windscreen
    // turns from rain to snow.
    make_at_two();
    // Full rain with no change running is the state in which update() looks at the road.
    raining();
    ground = road(8);
    // A frame without time starts both changes and moves neither, so the deltas can be read before
    // any step.
    frame(0.0, 0.0);
    EXPECT_TRUE(env->rain_change);
    EXPECT_TRUE(env->snow_change);
    EXPECT_EQ(env->rain_intensity_delta, -1.0f);
    EXPECT_EQ(env->snow_intensity_delta, 1.0f);
    std::vector<float> screen;
    for (int step = 0; step < 15; ++step) {
        // The stronger of the two decides the sign. After 7 s it is rain 8/15 against snow 7/15,
        // so +8/15; after 8 s snow leads and the value is -8/15.
        frame(0.0, 1.0);
        screen.push_back(env->glass_weather);
    }
    EXPECT_GT(screen.front(), 0.0f);
    EXPECT_LT(screen.back(), 0.0f);
    EXPECT_EQ(env->rain->get_intensity(), 0.0f);
    EXPECT_EQ(env->snow->get_intensity(), 1.0f);

    // Each case sets one kind of precipitation at full strength and runs one frame without time,
    // which is enough to show whether a change starts.
    const struct {
        const char* name;
        bool rain;                // raining, else snowing
        uint32_t shader;          // the road's material; no road for UINT32_MAX
        uint16_t terrain;         // the left side's terrain
        bool rain_changes, snow_changes;
    } cases[] = {
        {"snow off every road keeps falling", false, UINT32_MAX, 0, false, false},
        {"snow on an ordinary road turns into rain", false, 1, 0, true, true},
        {"snow on a snow road keeps falling", false, 7, 0, false, false},
        {"rain on an ordinary road keeps falling", true, 1, 0, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        make_at_two();
        c.rain ? raining() : snowing();
        // UINT32_MAX stands for null ground, to keep "no road" apart from a road with an ordinary
        // material.
        ground = c.shader == UINT32_MAX ? nullptr : road(c.shader, 0, c.terrain);
        frame(0.0, 0.0);
        EXPECT_EQ(env->rain_change, c.rain_changes);
        EXPECT_EQ(env->snow_change, c.snow_changes);
        // Snow turning into rain must start a pair of opposite ramps, so that one rises while the
        // other fades.
        if (c.rain_changes && !c.rain) {
            EXPECT_EQ(env->rain_intensity_delta, 1.0f);
            EXPECT_EQ(env->snow_intensity_delta, -1.0f);
        }
    }

    // Rain on a road with a side of terrain 21: a weather step in that same frame, the
    // mode forced clear, and the rain fades.
    for (const uint16_t terrain : {uint16_t(21), uint16_t(3)}) {
        // The timer is nowhere near its delay here. Rain on such a road sets it to the full delay,
        // and the step follows at the end of the same update().
        make_at_two();
        env->cloud_state = WEATHER_BAD;
        raining();
        ground = road(1, terrain, 0);
        frame(0.0, 0.0);
        EXPECT_EQ(env->cloud_state, WEATHER_CLEAR) << terrain;
        EXPECT_TRUE(env->rain_change);
        EXPECT_EQ(env->rain_intensity_delta, -1.0f);
        EXPECT_EQ(env->weather_change_timer, 0.0f) << "the step restarted the timer";
    }
}

TEST_F(weather, nightfall_fades_the_rain_and_no_random_step_happens_at_night)
{
    make();
    env->set_time_hours(19);
    env->reset_fog();
    env->cloud_state = WEATHER_BAD;
    raining();
    // Going to 21:00 changes sky and mode at once. Leaving bad weather is what starts the fade of
    // the rain.
    env->set_time_hours(21);
    EXPECT_EQ(env->current_texture, NIGHT_SKY);
    EXPECT_EQ(env->cloud_state, WEATHER_CLOUDY);
    EXPECT_TRUE(env->rain_change);
    EXPECT_EQ(env->rain_intensity_delta, -1.0f);
    // Game time stays at 0, so the clock holds at 21:00 and the night lasts through the fade and
    // the frames after it.
    for (int step = 0; step < 15; ++step) frame(0.0, 1.0);
    EXPECT_EQ(env->rain->get_intensity(), 0.0f);

    env->weather_change_timer = 0.0f;
    // A delay of one second would allow a step in the first of the five frames if the night did
    // not hold it back.
    env->weather_change_delay = 1.0f;
    const uint32_t mode = env->cloud_state;
    for (int step = 0; step < 5; ++step) frame(0.0, 1.0);
    EXPECT_EQ(env->cloud_state, mode);
    EXPECT_EQ(env->weather_change_timer, 5.0f) << "the timer runs on, the step waits for the day";
}

TEST_F(weather, a_weather_step_worsens_or_improves_by_its_draw_and_the_next_comes_in_two_to_eight_minutes)
{
    // The ends of the range stay put: a worsening draw in bad weather and an improving one in
    // clear weather leave the mode alone.
    const struct {
        uint32_t mode;
        bool worsen;  // a draw below 0.5
        uint32_t expected;
    } cases[] = {
        {WEATHER_CLEAR, true, WEATHER_CLOUDY}, {WEATHER_CLOUDY, true, WEATHER_BAD}, {WEATHER_BAD, true, WEATHER_BAD},
        {WEATHER_BAD, false, WEATHER_CLOUDY},  {WEATHER_CLOUDY, false, WEATHER_CLEAR},
        {WEATHER_CLEAR, false, WEATHER_CLEAR},
    };
    for (const auto& c : cases) {
        make_at_two();
        env->cloud_state = c.mode;
        // weather_step() takes a single draw, so one prepared value settles the direction.
        seed_next_draw([&](float r) { return (r < 0.5f) == c.worsen; });
        env->weather_step();
        EXPECT_EQ(env->cloud_state, c.expected) << c.mode << (c.worsen ? " worsening" : " improving");
    }
    make_at_two();
    for (int step = 0; step < 20; ++step) {
        // Makes each frame due for a step. Without game time no cross-fade can end, so no rain or
        // snow change starts that would block the next step.
        env->weather_change_timer = env->weather_change_delay;
        frame(0.0, 0.0);
        EXPECT_EQ(env->weather_change_timer, 0.0f);
        // The delay is (2r - 1) x 180 + 300 s: r = 0 gives 120, r = 0.5 gives 300, and 480 is the
        // upper end.
        EXPECT_GE(env->weather_change_delay, 120.0f);
        EXPECT_LE(env->weather_change_delay, 480.0f);
    }
    EXPECT_EQ(make()->weather_change_delay, 300.0f) << "before the first step";
}

TEST_F(weather, a_saved_game_gives_back_the_intensities_and_resumes_its_transition)
{
    make_at_two();
    // A factor of 0.3 with no cross-fade running is a leftover, and loading must set it to 1 so
    // that the current sky shows in full.
    env->skybox_transition_active = false;
    env->set_crossfade(0.3f);
    env->rain_intensity = 0.6f;
    env->snow_intensity = 0.2f;
    // A rain change saved 5 s into its 15, from 0.4 towards 1.0. The start value and the delta are
    // what it resumes from, not the saved intensity of 0.6.
    env->rain_change = true;
    env->rain_change_timer = 5.0f;
    env->rain_intensity_old = 0.4f;
    env->rain_intensity_delta = 0.6f;
    ASSERT_TRUE(env->_call_post_load());
    EXPECT_EQ(env->get_crossfade(), 1.0f);
    EXPECT_EQ(env->rain->get_intensity(), 0.6f);
    EXPECT_EQ(env->snow->get_intensity(), 0.2f);
    frame(0.0, 2.5);
    // 5 + 2.5 s is half of the change, so 0.4 + 0.6 x 0.5 = 0.7.
    EXPECT_NEAR(env->rain_intensity, 0.4f + 0.6f * 7.5f / 15.0f, 1e-6f) << "resumed at 5 s";

    env->skybox_transition_active = true;
    env->set_crossfade(0.3f);
    ASSERT_TRUE(env->_call_post_load());
    EXPECT_EQ(env->get_crossfade(), 0.3f) << "a running cross-fade keeps its factor";
}

TEST_F(weather, the_sky_type_of_the_editor_shows_at_once_and_lightning_lights_the_sky_box)
{
    make_at_two();
    env->set_sky_type(NIGHT_SKY);
    EXPECT_EQ(env->old_texture, CLOUDY_WEATHER_SKY);
    EXPECT_EQ(env->current_texture, NIGHT_SKY);
    EXPECT_EQ(env->get_crossfade(), 1.0f);
    EXPECT_FALSE(env->skybox_transition_active);

    ASSERT_NE(env->sky_light.get(), nullptr);
    env->sky_colour = vec3_t(0.2f, 0.3f, 0.4f);
    // In ordinary light the sky box takes its ambient from sky_colour and has black diffuse.
    env->render_sun(nullptr, false, false);
    EXPECT_EQ(env->sky_light->ambient, vec4_t(0.2f, 0.3f, 0.4f, 1.0f));
    EXPECT_EQ(env->sky_light->diffuse, vec4_t(0, 0, 0, 1));
    // The flag overrides the sky colour with an ambient of 1.5 for as long as it is set.
    env->lightning = true;
    env->render_sun(nullptr, false, false);
    EXPECT_EQ(env->sky_light->ambient, vec4_t(1.5f, 1.5f, 1.5f, 1.0f));
}

TEST_F(weather, the_rain_draws_as_many_streaks_as_its_intensity_and_plays_its_sounds)
{
    make();
    rain_u* rain = env->rain.get();
    // The order of creation is checked too, and the two rain sounds differ from the thunder in
    // their flags.
    EXPECT_EQ(sound_names, (std::vector<std::string>{"/sound/environment/rain_inside.ogg 4 10",
                                                      "/sound/environment/rain.ogg 4 10",
                                                      "/sound/environment/thunder1.ogg 0 10",
                                                      "/sound/environment/thunder2.ogg 0 10"}));
    sound_u* inside = sound_named("/sound/environment/rain_inside.ogg");
    sound_u* outside = sound_named("/sound/environment/rain.ogg");
    ASSERT_TRUE(inside && outside);
    EXPECT_EQ(outside->gain, 0.0f);
    EXPECT_TRUE(outside->state & SOUND_CHANGED);
    EXPECT_FALSE(rain->active);

    // Streak 0 from the generator's first four draws (seed 42).
    randomizer_t draws;
    // One declaration runs its initialisers from left to right, so a to d are the first four draws
    // in order. The second draw, b, picks the streak's shape; c and d place it in y and z.
    const float a = draws.rand(), b = draws.rand(), c = draws.rand(), d = draws.rand();
    const vec3_t v0((2 * a - 1) * 10, (2 * c - 0.6f) * 10, (2 * d - 1) * 20);
    EXPECT_EQ(rain->positions()[0], v0);
    mat4_t r;
    matrix_set_rotate(&r, vec3_t(-111, 0, 0));
    const vec3_t s(0.01f, 0.01f, 2.0f);
    // Three shapes, chosen by b: above 0.65, above 0.35, and the rest. A draw of 0.5 takes the
    // middle one.
    const vec3_t o1 = b > 0.65f ? vec3_t(-s.x, s.y, -s.z) : b > 0.35f ? vec3_t(s.x, s.y, -s.z) : vec3_t(s.x, -s.y, -s.z);
    vec3_t turned;
    // The offset is turned as a direction, without translation, and then added to the first
    // vertex.
    _mult_normal_matrix_fast(&turned, &o1, r, 1, sizeof(vec3_t), sizeof(vec3_t));
    EXPECT_LT(length(rain->positions()[1] - (v0 + turned)), 1e-5f);
    EXPECT_NEAR(length(rain->fall_direction), 1.0f, 1e-5f);

    // The order matters: 0.005 switches the rain off, and the last entry starts it again, which
    // the check of the fall direction below needs. At 0.5 the vertices are 1000 x 0.5 x 3 = 1500
    // and the inside gain is 0.6.
    const struct {
        float value;
        uint32_t vertices;
        bool active;
    } cases[] = {{0.5f, 1500, true}, {1.0f, 3000, true}, {0.005f, 3000, false}, {0.5f, 1500, true}};
    for (const auto& t : cases) {
        rain->set_intensity(t.value);
        EXPECT_EQ(rain->active, t.active) << t.value;
        if (t.active) {
            EXPECT_EQ(rain->vertex_count, t.vertices) << t.value;
            EXPECT_FLOAT_EQ(inside->gain, t.value * 0.8f + 0.2f);
        }
        EXPECT_EQ(bool(outside->state & SOUND_REQUESTED), t.active) << t.value;
        EXPECT_EQ(bool(inside->state & SOUND_REQUESTED), t.active) << "the inside sound follows";
    }
    // For a unit vector this means within about 11.5 degrees of straight down.
    EXPECT_LT(rain->fall_direction.y, -0.98f) << "a new, nearly straight fall at each start";

    // A change below 0.01 changes nothing, the thunder flag included; a value past 1 draws
    // no more streaks than there are.
    rain->set_intensity(0.9f);
    EXPECT_FALSE(rain->thunder_on);
    rain->set_intensity(0.905f);
    EXPECT_FALSE(rain->thunder_on);
    EXPECT_EQ(rain->get_intensity(), 0.9f);
    rain->set_intensity(5.0f);
    EXPECT_EQ(rain->vertex_count, 3000u);
}

TEST_F(weather, thunder_comes_after_ten_seconds_and_then_every_ten_to_fifty_each_with_a_flash)
{
    make();
    rain_u* rain = env->rain.get();
    rain->set_intensity(0.95f);
    ASSERT_TRUE(rain->thunder_on);
    sound_u* thunder[2] = {sound_named("/sound/environment/thunder1.ogg"), sound_named("/sound/environment/thunder2.ogg")};
    ASSERT_TRUE(thunder[0] && thunder[1]);
    // 0.0625 is a power of two, so the sum has no rounding error and the strike falls exactly on
    // the 160th update.
    game_->last_delta = 0.0625;  // 160 frames are 10 s exactly
    for (int frame = 1; frame < 160; ++frame) rain->update();
    EXPECT_FALSE(env->lightning);
    // The two states are joined because either of the thunder sounds may be the one that plays.
    EXPECT_FALSE((thunder[0]->state | thunder[1]->state) & SOUND_REQUESTED);
    rain->update();
    EXPECT_TRUE(env->lightning);
    EXPECT_TRUE((thunder[0]->state | thunder[1]->state) & SOUND_REQUESTED);
    EXPECT_GE(rain->thunder_timer, 10.0f);
    EXPECT_LE(rain->thunder_timer, 50.0f);
    rain->update();
    rain->update();
    EXPECT_TRUE(env->lightning);
    // The strike's own update counts towards the flash: 0.0625, 0.125 and 0.1875 s stay lit, and
    // 0.25 s ends it.
    rain->update();
    EXPECT_FALSE(env->lightning) << "the flash lasts 0.2 s";
}

TEST_F(weather, the_rain_box_follows_the_camera_by_at_most_twice_its_half_extents_and_wraps)
{
    make();
    rain_u* rain = env->rain.get();
    rain->set_intensity(1.0f);
    game_->last_delta = 0.0;
    gfx_camera_reset();
    rain->render(false);  // places the box without moving the streaks
    std::vector<vec3_t> before(rain->positions(), rain->positions() + 3000);
    mat4_t m, inverse;
    // The inverse puts the camera at (100, 100, 100), much further in each axis than the box may
    // move in one frame.
    matrix_set_translate(&m, vec3_t(-100, -100, -100));
    matrix_set_translate(&inverse, vec3_t(100, 100, 100));
    gfx_camera_load(m, inverse);
    rain->render(false);
    // The odd streaks moved by the clamped step (-20, -20, -40), then by whole box sizes
    // into the box (the even ones by a random multiple of the step).
    const vec3_t step(-20, -20, -40);
    const vec3_t box(20, 20, 40);
    // Vertex 3 is the first of streak 1, and six vertices on is the next odd streak.
    for (size_t i = 3; i < before.size(); i += 6) {
        const vec3_t wraps = rain->positions()[i] - before[i] - step;
        for (const float k : {wraps.x / box.x, wraps.y / box.y, wraps.z / box.z})
            EXPECT_NEAR(k, std::round(k), 1e-3f) << i;
    }
    const std::vector<vec3_t> wrapped(rain->positions(), rain->positions() + 3000);
    gfx_camera_reset();
    // The camera is back at the origin, so a pass that followed it would shift the streaks.
    rain->render(true);
    EXPECT_EQ(std::vector<vec3_t>(rain->positions(), rain->positions() + 3000), wrapped)
        << "a reflection view does not move them";
    gfx_camera_reset();
}

TEST_F(weather, rain_and_snow_inside_an_area_without_weather_lie_out_of_sight_and_the_sounds_switch)
{
    make();
    no_weather_item_u* area = static_cast<no_weather_item_u*>(no_weather_item_u::create_instance(system));
    area->add_ref();
    area->set_owned(true);
    world->items.append(area);
    area->set_node(0, add_node(vec3_t(0, 0, 0)));
    // Wide enough to cover the whole rain box, so every streak near the origin is inside.
    area->width = 1000.0f;
    area->depth = 1000.0f;
    rain_u* rain = env->rain.get();
    rain->set_intensity(1.0f);
    sound_u* inside = sound_named("/sound/environment/rain_inside.ogg");
    sound_u* outside = sound_named("/sound/environment/rain.ogg");
    game_->last_delta = 0.0;
    rain->box_centre = vec3_t(0, 0, 0);
    // Wraps the streaks before the area exists. Otherwise the later difference in height could
    // hold a wrap as well as the hiding.
    rain->move_streaks(vec3_t(0, 0, 0));  // into the box
    const vec3_t first = rain->positions()[0];
    area->build_segments(false);
    ASSERT_EQ(env->get_no_weather_item(), area);
    rain->move_streaks(vec3_t(0, 0, 0));
    EXPECT_TRUE(rain->in_no_weather);
    EXPECT_FALSE(outside->state & SOUND_REQUESTED) << "entering stops the outside sound";
    EXPECT_TRUE(rain->hidden()[0]);
    EXPECT_NEAR(rain->positions()[0].y, first.y - PRECIPITATION_HIDE_DEPTH, 1e-2f);

    area->on_segment_released();
    // Cleared so that the request flag seen below can only come from leaving the area.
    inside->state = 0;
    rain->move_streaks(vec3_t(0, 0, 0));
    EXPECT_FALSE(rain->in_no_weather);
    EXPECT_FALSE(rain->hidden()[0]);
    EXPECT_NEAR(rain->positions()[0].y, first.y, 2e-3f) << "shown again where it was";
    EXPECT_TRUE(inside->state & SOUND_REQUESTED) << "leaving starts the inside sound";
    EXPECT_FALSE(outside->state & SOUND_REQUESTED) << "and not the outside one";

    // The snow hides its flakes the same way.
    snow_u* snow = env->snow.get();
    snow->set_intensity(1.0f);
    snow->box_centre = vec3_t(0, 0, 0);
    const vec3_t flake = snow->flakes()[0].position;
    area->build_segments(false);
    snow->move_flakes(vec3_t(0, 0, 0));
    EXPECT_TRUE(snow->flakes()[0].hidden);
    EXPECT_NEAR(snow->flakes()[0].position.y, flake.y - PRECIPITATION_HIDE_DEPTH, 1e-2f);
}

TEST_F(weather, snow_flakes_drift_on_a_closed_wind_path_wrap_into_their_box_and_face_the_camera)
{
    make();
    snow_u* snow = env->snow.get();
    vec3_t sum(0, 0, 0);
    // A closed path brings the flakes back to where they began, so the wind gives no lasting
    // drift.
    for (const vec3_t& step : snow->wind_steps) sum += step;
    EXPECT_LT(length(sum), 1e-5f) << "the ten wind steps sum to zero";

    // Thresholds at 0.001.
    snow->set_intensity(0.0005f);
    EXPECT_FALSE(snow->active);
    snow->set_intensity(0.5f);
    EXPECT_TRUE(snow->active);
    EXPECT_EQ(snow->visible_flakes, 1000u);
    snow->set_intensity(0.5005f);
    EXPECT_EQ(snow->visible_flakes, 1000u) << "a change below 0.001 changes nothing";
    // 0.001 itself still counts as off, and the stored intensity falls to exactly 0.
    snow->set_intensity(0.001f);
    EXPECT_FALSE(snow->active);
    EXPECT_EQ(snow->get_intensity(), 0.0f);
    snow->set_intensity(1.0f);

    // No update before a drawing has seen the camera.
    const vec3_t before = snow->flakes()[0].position;
    // Half a second would move the flakes visibly if update() ran without a known camera.
    game_->last_delta = 0.5;
    snow->update();
    EXPECT_EQ(snow->flakes()[0].position, before);

    // A flake at x = 8 wraps to -7.
    game_->last_delta = 0.0;
    snow->flakes()[0].position = vec3_t(8, 0, 0);
    snow->move_flakes(vec3_t(0, 0, 0));
    // The box is 15 wide around its centre: 8 lies beyond 7.5, and 8 - 15 = -7.
    EXPECT_NEAR(snow->flakes()[0].position.x, -7.0f, 1e-5f);

    // Six camera-space vertices a flake; at angle 0 u = (size, 0, 0) and v = (0, size, 0);
    // a reflection view negates u.
    gfx_camera_reset();
    snow->box_centre = vec3_t(0, 0, 0);
    // With camera and box both at the origin the flake's own position is also its camera-space
    // position, so the corners can be worked out by hand: the first is (0.5, 2.5, 3).
    snow->flakes()[0] = snow_flake_t{vec3_t(1, 2, 3), 0.0f, 0.5f, 0};
    for (const bool reflection : {false, true}) {
        snow->render(reflection);
        EXPECT_EQ(snow->vertex_count, 12000u);
        const vec3_t p(1, 2, 3);
        const vec3_t u = reflection ? vec3_t(-0.5f, 0, 0) : vec3_t(0.5f, 0, 0);
        const vec3_t v(0, 0.5f, 0);
        const vec3_t* out = snow->vertices();
        if (!reflection) {
            // Two triangles share the diagonal from p - u + v to p + u - v, which is why those two
            // corners appear twice.
            EXPECT_EQ(out[0], p - u + v);
            EXPECT_EQ(out[1], p + u + v);
            EXPECT_EQ(out[2], p + u - v);
            EXPECT_EQ(out[3], p - u + v);
            EXPECT_EQ(out[4], p + u - v);
            EXPECT_EQ(out[5], p - u - v);
        } else {
            EXPECT_EQ(out[1] - out[0], u * 2.0f) << "u negated";
        }
    }
    EXPECT_TRUE(snow->has_camera);

    // The phase ring turns only on a draw below 0.1.
    uint32_t turns = 0;
    for (int step = 0; step < 200; ++step) {
        randomizer_t probe;
        // Copies the generator's state to foresee the next draw without using it up. This holds as
        // long as the ring's draw is the first one in move_flakes().
        probe.seed(snow->random.get_state());
        const bool turn = probe.rand() < 0.1f;
        const uint32_t cursor = snow->ring_cursor;
        snow->move_flakes(vec3_t(0, 0, 0));
        EXPECT_EQ(snow->ring_cursor != cursor, turn);
        turns += turn;
    }
    // About 20 turns are expected in 200 steps; with none the loop would have proved only the
    // still case.
    EXPECT_GT(turns, 0u);
}

TEST_F(weather, a_particle_block_the_host_refuses_leaves_rain_and_snow_off_with_one_error)
{
    const auto saved = engine_api_table.mem_sys_alloc;
    engine_api_table.mem_sys_alloc = refuse_block;
    make();
    // Restored at once, as the checks below need a working allocator and TearDown() does not put
    // this entry back.
    engine_api_table.mem_sys_alloc = saved;
    EXPECT_TRUE(log.contains("[rain] The 1000 streaks of the rain could not be allocated"));
    EXPECT_TRUE(log.contains("[snow] The 2000 flakes of the snow could not be allocated"));
    env->rain->set_intensity(1.0f);
    env->snow->set_intensity(1.0f);
    EXPECT_FALSE(env->rain->active);
    EXPECT_FALSE(env->snow->active);
    EXPECT_EQ(env->rain->get_intensity(), 0.0f);
    gfx_camera_reset();
    // With no particles, drawing, updating and moving must all do nothing and must not log the
    // error again.
    env->render_precipitation(false);
    env->snow->update();
    env->rain->move_streaks(vec3_t(1, 1, 1));
    size_t errors = 0;
    for (const auto& entry : log.entries) errors += entry.text.find("could not be allocated") != std::string::npos;
    EXPECT_EQ(errors, 2u) << "once each";
}

}  // namespace
}  // namespace zelvo
