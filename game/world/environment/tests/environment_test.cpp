// The environment: a new one, the clock and "g_set_time", the sky type by hour and weather,
// the street lamps, the hour light and the sun, the colour packing, and the fog.
#include <cmath>

#include "game/engine_api.h"
#include "game/management/world_data_units.h"
#include "game/render/packets/global_packets.h"
#include "game/world/environment/tests/environment_test_fixture.h"
#include "zxcore/units/unit_system.h"

namespace zelvo {
namespace {

// The report that the hour and fog table tests look for in the log after they ask for an entry
// past the end of a table.
const char* const BOUNDARY = "[array_t] boundary check failed - index overflow";

using environment = environment_test;

// The value of an attribute read through the unit system, as a double.
double attribute(const unit_base_t* unit, const char* name)
{
    const unit_attribute_t* row = unit_system_t::get_attribute_descriptor(unit->get_descriptor(), string(name));
    EXPECT_NE(row, nullptr) << name;
    // EXPECT_NE only records the failure and goes on, and an ASSERT cannot stand in a function
    // that returns a value, so a null row has to be left by hand here. The -1 equals none of the
    // expected values.
    if (!row) return -1.0;
    float real = 0;
    uint32_t word = 0;
    bool flag = false;
    // The row is read as a float first, then as a word, then as a flag, and the first read that
    // succeeds decides. A float, a 32-bit word and a bool all fit a double exactly, so the caller
    // may compare with EXPECT_EQ.
    if (unit->get_value(row, &real)) return real;
    if (unit->get_value(row, &word)) return word;
    if (unit->get_value(row, &flag)) return flag;
    ADD_FAILURE() << name << " reads as no float, word or flag";
    return -1.0;
}

void set_clock(environment_u* env, unsigned hour, unsigned minute)
{
    // The field holds seconds since midnight: 23:30 gives 23 * 3600 + 30 * 60 = 84600. Writing it
    // starts nothing by itself; the sky type, the lamps and the sun that the tests read follow
    // only with the light update after it.
    env->game_day_time = float(hour * 3600 + minute * 60);
    env->update_lights();
}

bool run(const std::string& line)
{
    return engine_api_table._cmd_execute(string(line.c_str()), -1);
}

// Compares x, y and z only, since the expected colour has no fourth component. The tolerance
// leaves room for the rounding of a blend; the trace names the colour that differs.
void expect_near3(const vec4_t& value, const vec3_t& expected, const char* what)
{
    SCOPED_TRACE(what);
    EXPECT_NEAR(value.x, expected.x, 1e-6f);
    EXPECT_NEAR(value.y, expected.y, 1e-6f);
    EXPECT_NEAR(value.z, expected.z, 1e-6f);
}

TEST_F(environment, a_new_one_shows_eight_o_clock_of_a_cloudy_day_and_answers_g_set_time)
{
    make();
    EXPECT_EQ(current_environment(), env);
    // 28800 seconds are 480 minutes, which is 8 * 60.
    EXPECT_EQ(env->get_day_minutes(), 480u);
    const struct {
        const char* name;
        double value;
    } attributes[] = {
        {"game_day_time", 28800},
        // The first light update chose the cloudy day and a cross-fade from that same type.
        {"old_texture", CLOUDY_WEATHER_SKY},
        {"current_texture", CLOUDY_WEATHER_SKY},
        {"cloud_state", 1},
        {"weather_change_timer", 0},
        {"weather_change_delay", 300},
        {"rain_change", 0},
        {"rain_change_timer", 0},
        {"rain_intensity", 0},
        {"rain_intensity_old", 0},
        {"rain_intensity_delta", 0},
        {"snow_change", 0},
        {"snow_change_timer", 0},
        {"snow_intensity", 0},
        {"snow_intensity_old", 0},
        {"snow_intensity_delta", 0},
        {"skybox_transition_active", 1},
        {"skybox_transition_timer", 0},
    };
    // The rows are counted up to the end marker and must be as many as the 18 in the table above,
    // so an attribute added to the unit fails here until the table covers it.
    unsigned rows = 0;
    for (const unit_attribute_t* row = env->get_descriptor()->attributes; row->type != UNIT_ATTR_END; ++row) ++rows;
    EXPECT_EQ(rows, sizeof attributes / sizeof attributes[0]);
    for (const auto& a : attributes) EXPECT_EQ(attribute(env, a.name), a.value) << a.name;
    // 0 is the start of a cross-fade and 1 its end. A new environment stands at the start, with
    // the cloudy type on both sides.
    EXPECT_EQ(env->get_crossfade(), 0.0f);

    // Without sun and fog files: the initial hours and white fog of density 0.01.
    EXPECT_EQ(env->sunrise_hour, 4u);
    EXPECT_EQ(env->sunset_hour, 20u);
    EXPECT_EQ(env->lamps_on_hour, 19u);
    EXPECT_EQ(env->lamps_off_hour, 6u);
    // The counts are asserted, not merely expected, because the loop below indexes both tables up
    // to SKY_TYPE_COUNT.
    ASSERT_EQ(env->fog_colours.count, SKY_TYPE_COUNT);
    ASSERT_EQ(env->fog_densities.count, SKY_TYPE_COUNT);
    for (unsigned type = 0; type < SKY_TYPE_COUNT; ++type) {
        EXPECT_EQ(env->fog_colours[type], vec3_t(1, 1, 1));
        EXPECT_EQ(env->fog_densities[type], 0.01f);
    }
    // The fog packet carries the colour in x, y and z and the density in w.
    EXPECT_EQ(pp_global_fog->fog_data, vec4_t(1, 1, 1, 0.01f));
    EXPECT_EQ(world->lamps_lit, 0) << "lamps off at 08:00";
    EXPECT_NE(engine_api_table.cmd_get(string("g_set_time")), nullptr);
    EXPECT_EQ(other_problems(), std::vector<std::string>());
    EXPECT_EQ(env->sky_box.get(), nullptr) << "without the sample model";

    unit_base_t::release_owned(env);
    // TearDown() calls release_env(), which releases whatever env still points to, so the pointer
    // must be cleared after a release by hand or the unit would be released twice.
    env = nullptr;
    EXPECT_EQ(current_environment(), nullptr);
    EXPECT_EQ(engine_api_table.cmd_get(string("g_set_time")), nullptr);
}

// With sunrise at 4 and sunset at 20, the cases stand on both sides of two borders: 20:59 is still
// sunset and 21:00 night, 03:59 still night and 04:00 dawn. At noon the three weather modes give
// three types; at 19:00 and 20:59 the clear and the cloudy mode share one.
TEST_F(environment, the_sky_type_follows_the_hour_and_the_weather_mode)
{
    make();
    const struct {
        unsigned hour, minute;
        uint32_t mode;
        uint32_t type;
    } cases[] = {
        {20, 59, WEATHER_CLOUDY, SUNSET2_CLEAN_SKY}, {20, 59, WEATHER_BAD, SUNSET_BAD_SKY},
        {20, 59, WEATHER_CLEAR, SUNSET2_CLEAN_SKY},  {21, 0, WEATHER_CLOUDY, NIGHT_SKY},
        {3, 59, WEATHER_CLOUDY, NIGHT_SKY},          {4, 0, WEATHER_BAD, DAWN_SKY},
        {19, 0, WEATHER_CLEAR, SUNSET1_CLEAN_SKY},   {19, 0, WEATHER_CLOUDY, SUNSET1_CLEAN_SKY},
        {19, 0, WEATHER_BAD, BAD_WEATHER_SKY},       {12, 0, WEATHER_CLEAR, CLEAN_WEATHER_SKY},
        {12, 0, WEATHER_CLOUDY, CLOUDY_WEATHER_SKY}, {12, 0, WEATHER_BAD, BAD_WEATHER_SKY},
    };
    // The order of the cases matters, as each starts from the sky type the one before left. Two
    // repeat that type and so reach the else branch: 03:59 after the night of 21:00, and 19:00
    // cloudy after 19:00 clear.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hour << ":" << c.minute << " mode " << c.mode);
        // Ends the cross-fade of the previous case, which would otherwise still be marked active
        // and hide whether this update started one.
        env->reset_fog();
        const uint32_t before = env->get_sky_type();
        env->cloud_state = c.mode;
        set_clock(env, c.hour, c.minute);
        EXPECT_EQ(env->get_sky_type(), c.type);
        if (c.type != before) {
            EXPECT_EQ(env->old_texture, before);
            EXPECT_TRUE(env->skybox_transition_active);
            EXPECT_EQ(env->skybox_transition_timer, 0.0f);
            EXPECT_EQ(env->get_crossfade(), 0.0f);
        } else {
            EXPECT_FALSE(env->skybox_transition_active) << "the same type starts no cross-fade";
            EXPECT_EQ(env->get_crossfade(), 1.0f);
        }
    }
}

TEST_F(environment, the_lamps_switch_at_the_lamp_hours_and_only_a_switch_starts_the_light_pass)
{
    make();
    // Starts in the night with the lamps lit, so that step 0 at 00:30 finds them already on and
    // counts as no switch.
    set_clock(env, 23, 0);
    ASSERT_EQ(world->lamps_lit, 1);
    // 26 steps run two hours past a full day, so the change from 23:30 to 00:30 is covered too:
    // the lamps are lit on both sides of midnight and must not switch.
    for (unsigned step = 0; step < 26; ++step) {
        const unsigned hour = step % 24;
        SCOPED_TRACE(hour);
        const uint8_t before = world->lamps_lit;
        world->light_refresh_running = false;
        // 7 is a mark: a pass that is started sets the position back to 0, while an update without
        // a switch leaves the 7 standing.
        world->light_refresh_position = 7;
        set_clock(env, hour, 30);
        // Lit from 19:00 through midnight to 05:59, the initial lamp hours. The range wraps around
        // midnight, hence the "or".
        const uint8_t lit = hour >= 19 || hour < 6 ? 1 : 0;
        EXPECT_EQ(world->lamps_lit, lit);
        const bool switched = lit != before;
        // Checks the run itself: at 06:30 the lamps go from 1 to 0, at 19:30 from 0 to 1, and at
        // no other hour does the expected state differ from the one before.
        EXPECT_EQ(switched, hour == 6 || hour == 19);
        EXPECT_EQ(world->light_refresh_running, switched);
        EXPECT_EQ(world->light_refresh_position, switched ? 0u : 7u);
    }
    // 05:59 and 18:59 still belong to the hour before the switch.
    set_clock(env, 5, 59);
    EXPECT_EQ(world->lamps_lit, 1);
    set_clock(env, 18, 59);
    EXPECT_EQ(world->lamps_lit, 0);
}

TEST_F(environment, the_clock_moves_by_minutes_and_six_hours_and_is_set_by_g_set_time)
{
    make();
    set_clock(env, 23, 30);
    env->add_minutes(90);
    // 23:30 is minute 1410; 90 more make 1500, and less the 1440 of a day that is 60, or 01:00.
    EXPECT_EQ(env->get_day_minutes(), 60u);
    set_clock(env, 20, 0);
    env->skip_six_hours();
    // 20:00 and six hours are 1200 + 360 = 1560 minutes, which wraps to 120, or 02:00.
    EXPECT_EQ(env->get_day_minutes(), 120u);
    env->set_time_hours(30);
    EXPECT_EQ(env->get_day_minutes(), 360u) << "hours are taken modulo 24";
    set_clock(env, 0, 30);
    env->add_minutes(-90);
    // 30 - 90 = -60 must wrap upwards to 1380. A plain remainder in C++ would keep the minus sign.
    EXPECT_EQ(env->get_day_minutes(), 23u * 60) << "back over midnight";

    // The prefix chooses the base: 0x0A is 10, so 600 minutes, and 010 is octal 8, so 480. 25 is
    // taken modulo 24 and gives 01:00. A negative number, a word or digits with a letter behind
    // them are refused, whereas the bare command is answered and changes nothing.
    const struct {
        const char* line;
        bool answered;
        int minutes;  // -1: unchanged
    } cases[] = {
        {"g_set_time 0x0A", true, 600}, {"g_set_time 010", true, 480}, {"g_set_time 25", true, 60},
        {"g_set_time -3", false, -1},   {"g_set_time x", false, -1},   {"g_set_time 7x", false, -1},
        {"g_set_time", true, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // 13:17 is minute 797, which no case sets, so a clock left alone can be told from one that
        // was set.
        set_clock(env, 13, 17);
        log.clear();
        EXPECT_EQ(run(c.line), c.answered);
        EXPECT_EQ(env->get_day_minutes(), c.minutes < 0 ? 13u * 60 + 17 : unsigned(c.minutes));
        EXPECT_EQ(log.count(message_t::TYPE_ERROR) > 0, !c.answered);
        if (!c.answered) {
            EXPECT_TRUE(log.contains("is not an hour")) << "the refusal names the argument";
        }
    }
    // The light update ran: 10:00 by the command is a day without the lamps.
    run("g_set_time 0x0A");
    EXPECT_EQ(world->lamps_lit, 0);
    run("g_set_time 22");
    EXPECT_EQ(world->lamps_lit, 1);
}

// An hour table whose every component differs: hour h, colour k (ambient to sky), channel
// c.
float component(unsigned hour, unsigned kind, unsigned channel)
{
    // The remainder keeps the value within a byte, and the division brings it to 0..1. Hour 12,
    // kind 1, channel 2 gives 120 + 74 + 51 = 245, so 245/255; the next hour gives 255/255, so a
    // blend with the wrong hour shows.
    return float((hour * 10 + channel * 37 + kind * 51) % 256) / 255.0f;
}

vec3_t colour_of(unsigned hour, unsigned kind)
{
    return vec3_t(component(hour, kind, 0), component(hour, kind, 1), component(hour, kind, 2));
}

void fill_hours(environment_u* env)
{
    for (unsigned h = 0; h < ENVIRONMENT_HOURS; ++h) {
        // The kinds 0 to 4 stand in the order of the hour's members: ambient, diffuse, specular,
        // environment, sky. The light test below reads them back by the same numbers.
        env->hours[h] = {colour_of(h, 0), colour_of(h, 1), colour_of(h, 2), colour_of(h, 3), colour_of(h, 4)};
    }
}

TEST_F(environment, the_light_at_half_past_is_the_mean_of_the_two_hours)
{
    make();
    fill_hours(env);
    pp_scene_light_u* sun = pp_global_scene_light.get();
    // Hour 23 must blend with hour 0, not with an entry past the table. Its ambient red is 230/255
    // and that of hour 0 is 0, so 23:30 has to show 115/255.
    const struct {
        unsigned hour, next;
    } cases[] = {{12, 13}, {23, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hour);
        set_clock(env, c.hour, 30);
        const auto mean = [&](unsigned kind) { return (colour_of(c.hour, kind) + colour_of(c.next, kind)) * 0.5f; };
        expect_near3(sun->ambient, mean(0), "ambient");
        expect_near3(sun->diffuse, mean(1), "diffuse");
        expect_near3(sun->specular, mean(2), "specular");
        expect_near3(sun->environment, mean(3), "environment");
        expect_near3(vec4_t(env->sky_colour.x, env->sky_colour.y, env->sky_colour.z, 0), mean(4), "sky");
    }
    // With the switch off, the environment colour of the hour table is passed over. 09:10 lies
    // between two table hours, so a blended colour would differ from white.
    env->use_environment_colour = false;
    set_clock(env, 9, 10);
    EXPECT_EQ(sun->environment, vec4_t(1, 1, 1, 1)) << "white, the fourth component untouched";

    // Off and on again around the reflection maps.
    set_clock(env, 12, 30);
    // A copy, not a reference, because the update with false zeroes the packet's own specular.
    const vec4_t specular = sun->specular;
    pp_scene_light_u* tunnel = pp_global_tunnel_light.get();
    // Ambient and specular are set apart on purpose: after off and on, the tunnel's specular must
    // equal its ambient (0.2, 0.3, 0.4, 0.5) and not the 0.9 it held before.
    tunnel->ambient = vec4_t(0.2f, 0.3f, 0.4f, 0.5f);
    tunnel->specular = vec4_t(0.9f, 0.9f, 0.9f, 0.9f);
    env->update_sun_light(false);
    EXPECT_EQ(sun->specular, vec4_t(0, 0, 0, 0));
    EXPECT_EQ(tunnel->specular, vec4_t(0, 0, 0, 0));
    env->update_sun_light(true);
    // The three colour components return to their earlier values, while the fourth ends at 0
    // whatever the saved one held.
    EXPECT_EQ(sun->specular, vec4_t(specular.x, specular.y, specular.z, 0.0f));
    EXPECT_EQ(tunnel->specular, tunnel->ambient);
}

TEST_F(environment, the_sun_rises_a_quarter_past_the_hour_after_sunrise)
{
    make();
    const float r = 1.0f / std::sqrt(2.0f);
    // Sunrise hour 4 puts the start of the sun's path at 05:15. There the height y is 0, the sun
    // stands 12 units away, and the light's direction is its position reversed and brought to
    // length 1. The flare is at its size for the horizon, 4.
    set_clock(env, 5, 15);
    const vec3_t direction = pp_global_scene_light->world_direction;
    EXPECT_NEAR(direction.x, -r, 1e-6f);
    EXPECT_NEAR(direction.y, 0.0f, 1e-6f);
    EXPECT_NEAR(direction.z, -r, 1e-6f);
    EXPECT_NEAR(env->sun_position.x, 12 * r, 1e-5f);
    EXPECT_NEAR(env->sun_position.y, 0.0f, 1e-5f);
    EXPECT_NEAR(env->sun_position.z, 12 * r, 1e-5f);
    EXPECT_NEAR(env->flare_size, 4.0f, 1e-6f);
    // Noon of the day from 05:15 to 20:15.
    set_clock(env, 12, 45);
    // The path from 05:15 to 20:15 runs from minute 315 to 1215; the middle is 765, or 12:45.
    // There the flare has shrunk to 1, and the light falls at 45 degrees, as y is -1/sqrt(2).
    EXPECT_NEAR(env->flare_size, 1.0f, 1e-5f);
    EXPECT_NEAR(pp_global_scene_light->world_direction.y, -r, 1e-5f) << "the sun stands high";
}

TEST_F(environment, sun_hours_without_a_path_for_the_sun_are_refused_and_the_old_ones_kept)
{
    // The path runs from 1:15 after the sunrise hour to 0:15 after the sunset hour. Hours 5 and 6
    // would start and end it at 06:15, with no length to divide by, while 21 and 23 leave one hour
    // and are accepted. Missing hours, -1 and 24 are refused as well, and refused pairs leave 4
    // and 20.
    const struct {
        const char* hours;  // the lines of the file's object
        uint32_t sunrise, sunset;
        bool refused;
    } cases[] = {
        {"sunrise: 6\r\n sunset: 21", 6, 21, false},
        {"sunrise: 21\r\n sunset: 23", 21, 23, false},
        {"", 4, 20, true},
        {"sunrise: 5\r\n sunset: 6", 4, 20, true},
        {"sunrise: 6\r\n sunset: 6", 4, 20, true},
        {"sunrise: 20\r\n sunset: 4", 4, 20, true},
        {"sunrise: 5\r\n sunset: 24", 4, 20, true},
        {"sunrise: -1\r\n sunset: 20", 4, 20, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hours);
        write_def("sun.def", std::string("def sun_data {\r\n ") + c.hours + "\r\n}\r\n");
        // The order is fixed: write the file, drop the copy of the previous case that the memory
        // manager keeps, then make the environment that reads it.
        forget_def_files();
        log.clear();
        make();
        EXPECT_EQ(env->sunrise_hour, c.sunrise);
        EXPECT_EQ(env->sunset_hour, c.sunset);
        EXPECT_EQ(log.count(message_t::TYPE_WARNING), c.refused ? 1u : 0u);
        // Every full hour is tried, the night included, since a path of no length would show up as
        // an infinity or NaN in the flare size or the position.
        for (unsigned hour = 0; hour < 24; ++hour) {
            set_clock(env, hour, 0);
            EXPECT_TRUE(std::isfinite(env->flare_size) && std::isfinite(env->sun_position.x)) << hour;
        }
    }
}

TEST_F(environment, hour_and_fog_colours_pack_every_byte_of_every_channel_exactly)
{
    make();
    for (unsigned channel = 0; channel < 3; ++channel) {
        for (uint32_t byte = 0; byte < 256; ++byte) {
            // The byte under test goes into one channel and 0x40 into the next, wrapping from the
            // third to the first, so channels that are swapped or spill over change the packed
            // word. Channel 2 with byte 0xFF gives 0x00FF0040.
            const uint32_t colour = byte << (8 * channel) | 0x40u << (8 * ((channel + 1) % 3));
            const unsigned hour = byte % 24;
            env->set_hour_ambient(hour, colour);
            env->set_hour_diffuse(hour, colour);
            // ASSERT ends the test at the first byte that does not survive the way through float
            // and back, instead of repeating the failure up to 768 times.
            ASSERT_EQ(env->get_hour_ambient(hour), colour);
            ASSERT_EQ(env->get_hour_diffuse(hour), colour);
            env->set_fog_colour(CLOUDY_WEATHER_SKY, colour);
            ASSERT_EQ(env->get_fog_colour(CLOUDY_WEATHER_SKY), colour);
        }
    }

    // Each fog change applies the fog of the current type at once.
    env->reset_fog();
    env->set_fog_colour(CLOUDY_WEATHER_SKY, 0x00336699);
    EXPECT_EQ(pack_rgb(pp_global_fog->fog_data.x, pp_global_fog->fog_data.y, pp_global_fog->fog_data.z), 0x00336699u);
    // Densities are not packed into bytes, so they must come back exactly, from the table, the
    // packet's w and the current density alike.
    for (float density : {0.0f, 0.002f, 0.01f, 0.5f, 1.0f}) {
        env->set_fog_density(CLOUDY_WEATHER_SKY, density);
        EXPECT_EQ(env->get_fog_density_of(CLOUDY_WEATHER_SKY), density);
        EXPECT_EQ(pp_global_fog->fog_data.w, density);
        EXPECT_EQ(env->get_fog_density(), density);
    }

    // Past the tables: reported, nothing read or written.
    log.clear();
    // 24 and SKY_TYPE_COUNT are the first indices past their tables. Each of the five calls must
    // log one error, and the three reads give 0.
    EXPECT_EQ(env->get_hour_ambient(24), 0u);
    env->set_hour_diffuse(24, 0xFFFFFF);
    EXPECT_EQ(env->get_fog_colour(SKY_TYPE_COUNT), 0u);
    env->set_fog_density(SKY_TYPE_COUNT, 0.5f);
    EXPECT_EQ(env->get_fog_density_of(SKY_TYPE_COUNT), 0.0f);
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 5u);
    EXPECT_TRUE(log.contains(BOUNDARY));
}

TEST_F(environment, the_fog_blends_by_the_cross_fade_and_can_be_switched_off)
{
    make();
    env->fog_colours[1] = vec3_t(0.2f, 0.4f, 0.6f);
    env->fog_densities[1] = 0.002f;
    env->fog_colours[2] = vec3_t(0.6f, 0.2f, 1.0f);
    env->fog_densities[2] = 0.01f;
    env->old_texture = 1;
    env->current_texture = 2;
    // A quarter of the way from type 1 to type 2: the fog must come to (0.3, 0.35, 0.7) with
    // density 0.004.
    env->set_crossfade(0.25f);
    env->apply_fog();
    // A reference, so the checks further down see what each later call writes into the packet.
    const vec4_t& fog = pp_global_fog->fog_data;
    EXPECT_FLOAT_EQ(fog.x, 0.25f * 0.6f + 0.75f * 0.2f);
    EXPECT_FLOAT_EQ(fog.y, 0.25f * 0.2f + 0.75f * 0.4f);
    EXPECT_FLOAT_EQ(fog.z, 0.25f * 1.0f + 0.75f * 0.6f);
    EXPECT_FLOAT_EQ(fog.w, (0.01f - 0.002f) * 0.25f + 0.002f);
    EXPECT_EQ(env->get_fog_density(), fog.w);

    env->skybox_transition_active = true;
    // Ends the running cross-fade at factor 1, so the fog is that of type 2 alone.
    env->reset_fog();
    EXPECT_FALSE(env->skybox_transition_active);
    EXPECT_EQ(env->get_crossfade(), 1.0f);
    EXPECT_EQ(fog, vec4_t(0.6f, 0.2f, 1.0f, 0.01f));

    // Switching off zeroes only the packet. The environment's own density stays, and switching on
    // writes the full fog again.
    env->set_fog_enabled(false);
    EXPECT_EQ(fog, vec4_t(0, 0, 0, 0));
    EXPECT_EQ(env->get_fog_density(), 0.01f) << "the current density stays";
    env->set_fog_enabled(true);
    EXPECT_EQ(fog, vec4_t(0.6f, 0.2f, 1.0f, 0.01f));

    // A sky type outside the tables is reported and leaves the fog.
    log.clear();
    env->current_texture = SKY_TYPE_COUNT;
    env->apply_fog();
    EXPECT_TRUE(log.contains(BOUNDARY));
    EXPECT_EQ(fog, vec4_t(0.6f, 0.2f, 1.0f, 0.01f));
}

TEST_F(environment, post_load_brings_the_clock_into_the_day_ends_an_idle_cross_fade_and_applies_the_fog)
{
    make();
    env->fog_colours[5] = vec3_t(0.5f, 0.5f, 0.5f);
    env->fog_colours[6] = vec3_t(1.0f, 0.0f, 0.0f);
    const struct {
        bool running;
        float factor;
    } cases[] = {{false, 1.0f}, {true, 0.5f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.running);
        // Set anew for each case, as post load writes the clock back: -3600 seconds become 23:00,
        // minute 1380.
        env->game_day_time = -3600.0f;
        env->old_texture = 5;
        env->current_texture = 6;
        env->skybox_transition_active = c.running;
        // Both cases start from 0.5. The idle one must jump to 1 and show red 1.0; the running one
        // keeps 0.5 and shows 0.5 * 1.0 + 0.5 * 0.5 = 0.75.
        env->set_crossfade(0.5f);
        EXPECT_TRUE(env->_call_post_load());
        EXPECT_EQ(env->get_crossfade(), c.factor);
        EXPECT_FLOAT_EQ(pp_global_fog->fog_data.x, c.factor * 1.0f + (1 - c.factor) * 0.5f);
        EXPECT_EQ(env->get_day_minutes(), 23u * 60) << "a time before midnight of a broken save";
    }
    // NaN compares false with everything, so no wrapping by whole days could bring it into range;
    // the clock starts at 0 instead.
    env->game_day_time = NAN;
    EXPECT_TRUE(env->_call_post_load());
    EXPECT_EQ(env->game_day_time, 0.0f);
}

TEST_F(environment, of_the_areas_without_weather_in_view_the_nearest_to_the_observer_is_held)
{
    make();
    // Makes an area as the world holds it: referenced, owned, entered in world->items and placed
    // by its node. The world's list has it from then on, so the test releases none of them itself.
    const auto area = [&](const vec3_t& at) {
        no_weather_item_u* item = static_cast<no_weather_item_u*>(no_weather_item_u::create_instance(system));
        item->add_ref();
        item->set_owned(true);
        world->items.append(item);
        item->set_node(0, add_node(at));
        return item;
    };
    // From the origin the areas lie 300, about 112 (the root of 50² + 100²) and 500 away, and they
    // report themselves in an order that makes the nearer one replace the farther.
    no_weather_item_u* far = area(vec3_t(300, 0, 0));
    no_weather_item_u* near = area(vec3_t(0, 50, -100));
    no_weather_item_u* other = area(vec3_t(0, 0, 500));
    far->build_segments(false);
    EXPECT_EQ(env->get_no_weather_item(), far) << "the first one reported";
    near->build_segments(false);
    EXPECT_EQ(env->get_no_weather_item(), near);
    far->build_segments(false);
    EXPECT_EQ(env->get_no_weather_item(), near) << "the farther one again changes nothing";
    other->on_segment_released();
    EXPECT_EQ(env->get_no_weather_item(), near) << "removing another changes nothing";
    near->on_segment_released();
    // Releasing the held area leaves none, even though the far one was reported before; that one
    // is taken again only when it next builds its segments.
    EXPECT_EQ(env->get_no_weather_item(), nullptr);
    far->build_segments(false);
    EXPECT_EQ(env->get_no_weather_item(), far);

    // Clearing the world lets go of it before the items go.
    world->clear_map();
    EXPECT_EQ(env->no_weather_item.get_raw(), nullptr);
}

}  // namespace
}  // namespace zelvo
