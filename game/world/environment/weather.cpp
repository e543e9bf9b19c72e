// The weather: its modes and random changes, the rain and snow transitions, the choice
// between them by the road under the player's truck, and the environment's frame step.
#include <algorithm>
#include <cmath>

#include "game/engine_api.h"
#include "game/actors/game_actor.h"
#include "game/vehicle/vehicle_4wheel.h"
#include "game/game_proc.h"
#include "game/management/current_controller.h"
#include "game/management/game_ctrl_unit.h"
#include "game/world/environment/environment.h"
#include "game/world/environment/rain.h"
#include "game/world/environment/snow.h"
#include "game/world/items/kdop_item.h"
#include "game/world/roads/road_item.h"

namespace zelvo {

namespace {

// A draw below it at the end of a cross-fade into bad weather lets rain or snow fall.
constexpr float PRECIPITATION_CHANCE = 0.87f;
// The road materials of snow roads, and the terrain materials on which no rain falls.
constexpr uint32_t SNOW_ROAD_SHADERS[] = {7, 8};
constexpr uint16_t RAINLESS_TERRAINS[] = {21, 3};
// The weather changes every 120 to 480 s: (2r - 1) x 180 + 300.
constexpr float WEATHER_DELAY_SPREAD = 180.0f;
constexpr float WEATHER_DELAY_MEAN = 300.0f;

// While this is null the player's truck is asked. A source set here replaces the truck entirely,
// and its null answer means no ground.
player_ground_fn player_ground = nullptr;

// The item under the game's player's truck, when there is one.
const kdop_item_u* truck_ground()
{
    game_ctrl_u* game = current_game();
    game_actor_u* actor = game ? game->get_game_actor() : nullptr;
    const vehicle_4wheel_u* truck = actor ? actor->get_vehicle() : nullptr;
    return truck ? truck->get_ground_item() : nullptr;
}

// Null covers both no item and an item that is no road; the type check is what makes the cast
// valid.
const road_item_u* road_under_player()
{
    const kdop_item_u* item = player_ground ? player_ground() : truck_ground();
    if (!item || item->get_type() != ITEM_TYPE_ROAD) return nullptr;
    return static_cast<const road_item_u*>(item);
}

// Without a host function the time is 0, so the rain and snow changes and the weather timer stand
// still.
float host_frame_time()
{
    return engine_api_table.sys_get_lastdelta ? float(engine_api_table.sys_get_lastdelta()) : 0.0f;
}

float draw(mt_random_t* random)
{
    return float(random->next_float());
}

}  // namespace

void environment_set_player_ground(player_ground_fn source)
{
    player_ground = source;
}

// Three answers, because off every road neither kind turns into the other: rain needs YES to
// become snow, and snow needs NO to become rain.
int environment_u::get_snow_road_state() const
{
    const road_item_u* road = road_under_player();
    if (!road) return SNOW_ROAD_NONE;
    for (uint32_t shader : SNOW_ROAD_SHADERS)
        if (road->road_shader == shader) return SNOW_ROAD_YES;
    return SNOW_ROAD_NO;
}

bool environment_u::is_on_rainless_road() const
{
    const road_item_u* road = road_under_player();
    if (!road) return false;
    for (const road_side_t& side : road->sides)
        for (uint16_t terrain : RAINLESS_TERRAINS)
            if (side.terrain_shader == terrain) return true;
    return false;
}

// Ramps from the present intensity, so a change that interrupts another does not jump. It takes
// the same 15 s for any distance: from 0.6 to 0, five seconds give 0.6 - 0.6 x 5/15 = 0.4.
void environment_u::start_rain_change(float target)
{
    const float now = rain ? rain->get_intensity() : 0.0f;
    rain_change = true;
    rain_intensity_old = now;
    rain_change_timer = 0.0f;
    rain_intensity_delta = target - now;
}

void environment_u::start_snow_change(float target)
{
    const float now = snow ? snow->get_intensity() : 0.0f;
    snow_change = true;
    snow_intensity_old = now;
    snow_change_timer = 0.0f;
    snow_intensity_delta = target - now;
}

void environment_u::set_weather_mode(uint32_t mode)
{
    cloud_state = mode;
    // Bad weather starts nothing here; rain or snow waits for the end of the cross-fade and its
    // draw. The other modes fade out whatever is falling.
    if (mode == WEATHER_BAD) return;
    if (rain && rain->get_intensity() > PRECIPITATION_THRESHOLD) start_rain_change(0.0f);
    if (snow && snow->get_intensity() > PRECIPITATION_THRESHOLD) start_snow_change(0.0f);
}

void environment_u::weather_step()
{
    // Drawn before any early return, so each step uses exactly one number of the generator.
    const float r = draw(&random);
    uint32_t mode = cloud_state;
    if (r < 0.5f) {
        if (mode >= WEATHER_BAD) return;
        ++mode;
    } else {
        if (mode == WEATHER_CLEAR) return;
        --mode;
    }
    // Reached when the draw has moved the mode, so a worsening draw in bad weather returns before
    // it.
    if (is_on_rainless_road()) mode = WEATHER_CLEAR;
    set_weather_mode(mode);
}

void environment_u::update_crossfade(float dt)
{
    skybox_transition_timer += dt;
    if (skybox_transition_timer < SKY_CROSSFADE_SECONDS) {
        const float t = skybox_transition_timer * (1.0f / SKY_CROSSFADE_SECONDS);
        set_crossfade(t);
        if (cloud_state == WEATHER_BAD) {
            flare_colour = 0x00FFFFFFu | (uint32_t((1.0f - t) * 255.0f) << 24);
        } else if ((flare_colour >> 24) != 0xFF) {
            flare_colour = 0x00FFFFFFu | (uint32_t(t * 255.0f) << 24);
        }
        apply_fog();
        return;
    }
    set_crossfade(1.0f);
    skybox_transition_active = false;
    if (cloud_state == WEATHER_BAD) {
        flare_colour = 0x00FFFFFFu;
        if (draw(&random) < PRECIPITATION_CHANCE) {
            if (get_snow_road_state() == SNOW_ROAD_YES)
                start_snow_change(1.0f);
            else
                start_rain_change(1.0f);
        }
    } else {
        flare_colour = 0xFFFFFFFFu;
    }
    apply_fog();
}

void environment_u::update()
{
    const float dt = game_frame_seconds();
    const float host_dt = host_frame_time();
    // Runs before the rain and snow blocks, so a change started at the end of a cross-fade takes
    // its first step in the same frame.
    if (skybox_transition_active) update_crossfade(dt);

    game_day_time = std::fmod(game_day_time + dt * 60.0f, SECONDS_PER_DAY);
    update_lights();

    if (rain_change) {
        rain_change_timer += host_dt;
        // Holding the timer at the full length makes the last step land on the target. The negated
        // comparison also ends the change for a NaN timer.
        if (!(rain_change_timer < PRECIPITATION_CHANGE_SECONDS)) {
            rain_change_timer = PRECIPITATION_CHANGE_SECONDS;
            rain_change = false;
        }
        rain_intensity = std::clamp(
            rain_intensity_delta * rain_change_timer * (1.0f / PRECIPITATION_CHANGE_SECONDS) + rain_intensity_old, 0.0f,
            1.0f);
        if (rain) rain->set_intensity(rain_intensity);
    } else if (rain && rain->get_intensity() > PRECIPITATION_THRESHOLD) {
        if (get_snow_road_state() == SNOW_ROAD_YES) {
            start_rain_change(0.0f);
            start_snow_change(1.0f);
        } else if (is_on_rainless_road()) {
            // Makes the weather step at the end of this update() due at once, and again in each
            // later frame until the rain starts to fade.
            weather_change_timer = weather_change_delay;
        }
    }
    if (rain) rain->update();

    if (snow_change) {
        snow_change_timer += host_dt;
        if (!(snow_change_timer < PRECIPITATION_CHANGE_SECONDS)) {
            snow_change_timer = PRECIPITATION_CHANGE_SECONDS;
            snow_change = false;
        }
        snow_intensity = std::clamp(
            snow_intensity_delta * snow_change_timer * (1.0f / PRECIPITATION_CHANGE_SECONDS) + snow_intensity_old, 0.0f,
            1.0f);
        if (snow) snow->set_intensity(snow_intensity);
    } else if (snow && snow->get_intensity() > PRECIPITATION_THRESHOLD && get_snow_road_state() == SNOW_ROAD_NO) {
        start_snow_change(0.0f);
        start_rain_change(1.0f);
    }
    if (snow) snow->update();

    if (rain_change || snow_change) {
        // Rain is positive and snow negative, and on a tie the snow wins: 0.5 of both gives -0.5.
        float v = rain_intensity > snow_intensity ? rain_intensity : -snow_intensity;
        if (std::fabs(v) < PRECIPITATION_THRESHOLD) v = 0.0f;
        // The truck's cab takes it now, and a cab made later starts with it.
        glass_weather = v;
        if (auto* game = current_game())
            if (game_actor_u* actor = game->get_game_actor()) actor->set_glass_weather(v);
    }

    weather_change_timer += host_dt;
    // The timer runs on while a change or the night holds the step back, so the step comes in the
    // first frame that allows it.
    if (!(weather_change_timer < weather_change_delay) && !rain_change && !snow_change &&
        current_texture != NIGHT_SKY) {
        weather_change_timer = 0.0f;
        weather_change_delay = (2.0f * draw(&random) - 1.0f) * WEATHER_DELAY_SPREAD + WEATHER_DELAY_MEAN;
        weather_step();
    }
}

}  // namespace zelvo
