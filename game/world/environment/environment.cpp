/*
 * Keeps the game clock and derives the daylight, the sky type, the fog and the street lamps from
 * it. The clock's setters end in update_lights, which blends the hour colours, places the sun,
 * chooses the sky type and switches the lamps. A change of sky type starts a cross-fade whose
 * factor is stored in the alpha of the sky paint, and apply_fog reads that factor back to blend
 * the fog. The newest environment is reached through a file-level pointer, which also serves the
 * console command.
 */
#include "game/world/environment/environment.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <numbers>

#include "game/actors/game_actor.h"
#include "game/actors/hud/game_hud.h"
#include "game/engine_api.h"
#include "game/management/base_ctrl_unit.h"
#include "game/management/world_data_units.h"
#include "game/render/packets/global_packets.h"
#include "game/model/model_object.h"
#include "game/world/environment/rain.h"
#include "game/world/environment/snow.h"
#include "game/world/items/current_world.h"
#include "game/world/network/node_item.h"
#include "game/world/points/no_weather_item.h"
#include "zxcore/collections/arrays/arrays_base_impl.h"
#include "zxcore/log/message.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/console/cmd_record.h"

namespace zelvo {

// The class supplies its own destroy, which therefore has to call _destroy_attributes itself
// before the parent's destroy.
ZX_UNIT_DEFINE_OWN_DESTROY(environment_u,
    ZX_UNIT_ATTR(game_day_time, REAL),
    ZX_UNIT_ATTR(old_texture, UINT32),
    ZX_UNIT_ATTR(current_texture, UINT32),
    ZX_UNIT_ATTR(cloud_state, UINT32),
    ZX_UNIT_ATTR(weather_change_timer, REAL),
    ZX_UNIT_ATTR(weather_change_delay, REAL),
    ZX_UNIT_ATTR(rain_change, BOOL),
    ZX_UNIT_ATTR(rain_change_timer, REAL),
    ZX_UNIT_ATTR(rain_intensity, REAL),
    ZX_UNIT_ATTR(rain_intensity_old, REAL),
    ZX_UNIT_ATTR(rain_intensity_delta, REAL),
    ZX_UNIT_ATTR(snow_change, BOOL),
    ZX_UNIT_ATTR(snow_change_timer, REAL),
    ZX_UNIT_ATTR(snow_intensity, REAL),
    ZX_UNIT_ATTR(snow_intensity_old, REAL),
    ZX_UNIT_ATTR(snow_intensity_delta, REAL),
    ZX_UNIT_ATTR(skybox_transition_active, BOOL),
    ZX_UNIT_ATTR(skybox_transition_timer, REAL));

namespace {

// Not an owner: the constructor sets it, and destroy or the destructor clears it only while it
// still points to the object going away.
environment_u* current = nullptr;

constexpr float SIX_HOURS = 21600.0f;
constexpr float MINUTE_SCALE = 1.0f / 60.0f;
// How far from the camera the sun and its halo are drawn.
constexpr float SUN_DISTANCE = 12.0f;

int cmd_set_time(cmd_call_t* call);

// One static record serves all environments; its address is what the constructor and destroy
// compare to tell whether the command is registered.
cmd_record_t set_time_record = {"g_set_time", &cmd_set_time};

// The hour of a "g_set_time" argument: a C integer (decimal, "0x" hexadecimal or octal
// with a leading zero), 0 or more. False for anything else.
bool parse_hour(const char* text, unsigned long long* out)
{
    const char* p = text;
    while (*p == ' ' || *p == '\t') ++p;
    // strtoull accepts a sign and would turn "-1" into a huge number, so a sign is refused before
    // the conversion.
    if (*p == '-' || *p == '+' || *p == '\0') return false;
    // strtoull sets errno on overflow but does not clear it on success, so an old ERANGE would
    // otherwise reject a good number.
    errno = 0;
    char* end = nullptr;
    // Base 0 takes the base from the prefix: "10" is 10, "0x10" is 16 and "010" is 8. Text left
    // over after the digits, as in "8h", is refused below.
    const unsigned long long value = std::strtoull(p, &end, 0);
    if (end == p || *end != '\0' || errno == ERANGE) return false;
    *out = value;
    return true;
}

int cmd_set_time(cmd_call_t* call)
{
    // The first argument is the command's own name, so fewer than two means that no hour was
    // given; the clock then stays as it is.
    if (call->args.count < 2) return CMD_DONE;
    const char* text = call->args.data[1].c_str();
    unsigned long long hours = 0;
    if (!parse_hour(text, &hours)) {
        error("g_set_time: '%s' is not an hour (a whole number, 0 or more)", text);
        return CMD_FAILED;
    }
    // The remainder is taken in 64 bits before narrowing. For 4294967296 that gives hour 16,
    // whereas narrowing first would give 0.
    if (current) current->set_time_hours(uint32_t(hours % ENVIRONMENT_HOURS));
    return CMD_DONE;
}

// Whether index lies within a table of count entries; an index past it is reported as
// the arrays report theirs.
bool table_index_fits(uint32_t index, unsigned count)
{
    if (index < count) return true;
    detail::array_report_index_overflow();
    return false;
}

// seconds as a time of the day, 0 to below 86400: a floating remainder that stays positive;
// what is no number (a broken saved game) is midnight.
float wrap_day(float seconds)
{
    if (!std::isfinite(seconds)) return 0.0f;
    // fmod keeps the sign of its input, so -3600 stays -3600 and the next line makes it 82800,
    // which is 23:00.
    float t = std::fmod(seconds, SECONDS_PER_DAY);
    if (t < 0.0f) t += SECONDS_PER_DAY;
    // A tiny negative remainder plus 86400 can round to exactly 86400 in a float; that case
    // becomes midnight, so the result stays below a full day.
    return t < SECONDS_PER_DAY ? t : 0.0f;
}

vec3_t unpack_colour(uint32_t colour)
{
    return vec3_t(float(colour & 0xFF) * COLOUR_BYTE_SCALE, float((colour >> 8) & 0xFF) * COLOUR_BYTE_SCALE,
                  float((colour >> 16) & 0xFF) * COLOUR_BYTE_SCALE);
}

uint32_t pack_colour(const vec3_t& colour)
{
    return pack_rgb(colour.x, colour.y, colour.z);
}

vec3_t mix(const vec3_t& from, const vec3_t& to, float f)
{
    // The factor is not clamped: 0 gives from, 1 gives to, and values outside that range
    // extrapolate.
    return to * f + from * (1.0f - f);
}

void set_rgb(vec4_t* out, const vec3_t& colour)
{
    // The fourth component is left as it was.
    out->x = colour.x;
    out->y = colour.y;
    out->z = colour.z;
}

}  // namespace

environment_u* current_environment()
{
    return current;
}

environment_u::environment_u(unit_system_t* system) : unit_t(system)
{
    // An older environment may still be alive, but from here on the console command reaches this
    // one.
    current = this;
    sky_paint = static_cast<vek4pp_paint_u*>(vek4pp_paint_u::create_instance(system));
    if (sky_paint) {
        sky_paint->add_ref();
        sky_paint->set_owned(true);
        sky_paint->color = vec4_t(1.0f, 1.0f, 1.0f, 1.0f);
        sky_paint->use_color = true;
    }
    default_base_folder(&base_folder);
    if (unit_system_t* units = unit_system_t::get_default()) {
        rain = static_cast<rain_u*>(units->create_unit(rain_u::class_name));
        snow = static_cast<snow_u*>(units->create_unit(snow_u::class_name));
    }
    if (rain) {
        rain->environment = this;
        rain->init(rain_intensity);
    }
    if (snow) {
        snow->environment = this;
        snow->init(snow_intensity);
    }
    build_sky_box();
    // Both files are read before the first light update, which needs the hour table and the
    // sunrise, sunset and lamp hours. The fog tables must likewise be filled before apply_fog at
    // the end.
    read_sun_file();
    read_fog_file();
    update_lights();
    if (pp_scene_light_u* light = sky_light.get()) {
        light->diffuse = vec4_t(0, 0, 0, 1);
        light->specular = vec4_t(0, 0, 0, 1);
    }
    obtain_flares();
    random.seed(uint32_t(std::time(nullptr)));
    // An earlier environment may have registered the record already, in which case it is not
    // registered again.
    if (engine_api_table.cmd_get(string(set_time_record.name)) != &set_time_record)
        engine_api_table._cmd_register_command(&set_time_record, CMD_NO_QUEUE);
    apply_fog();
}

environment_u::~environment_u()
{
    if (current == this) current = nullptr;
}

void environment_u::destroy()
{
    no_weather_item.reset();
    release_sky();
    // The back pointers are cleared before the references are dropped, so a unit that lives on a
    // little longer does not point to a destroyed environment.
    if (rain) rain->environment = nullptr;
    if (snow) snow->environment = nullptr;
    rain.reset();
    snow.reset();
    if (vek4pp_paint_u* paint = sky_paint) {
        sky_paint = nullptr;
        unit_base_t::release_owned(paint);
    }
    sky_light.reset();
    // Another environment made since keeps the command; a destroyed one is current no more.
    if ((current == this || !current) && engine_api_table.cmd_get(string(set_time_record.name)) == &set_time_record)
        engine_api_table.cmd_unregister_command(&set_time_record);
    if (current == this) current = nullptr;
    _destroy_attributes(unit_descriptor);
    unit_parent_t::destroy();
}

bool environment_u::_call_post_load()
{
    if (!unit_parent_t::_call_post_load()) return false;
    // The clock comes straight from the saved data, so it is brought into range before anything
    // derives a minute or an hour from it.
    game_day_time = wrap_day(game_day_time);
    apply_sky_textures();
    // The factor is not an attribute, and the constructor's first light update left it at 0.
    // Without a running cross-fade nothing would raise it again and the old sky would stay in
    // view.
    if (!skybox_transition_active) set_crossfade(1.0f);
    if (rain) rain->set_intensity(rain_intensity);
    if (snow) snow->set_intensity(snow_intensity);
    apply_fog();
    return true;
}

void environment_u::set_time_hours(uint32_t hours)
{
    game_day_time = float((hours % ENVIRONMENT_HOURS) * 3600u);
    update_lights();
}

void environment_u::add_minutes(float minutes)
{
    // Negative minutes wrap backwards: 30 minutes before 00:10 is 600 - 1800 = -1200 seconds,
    // which becomes 85200, or 23:40.
    game_day_time = wrap_day(minutes * 60.0f + game_day_time);
    update_lights();
}

void environment_u::skip_six_hours()
{
    game_day_time = wrap_day(game_day_time + SIX_HOURS);
    update_lights();
}

uint32_t environment_u::get_day_minutes() const
{
    return uint32_t(game_day_time / 60.0f);
}

void environment_u::update_lights()
{
    // The remainder keeps the minute below 1440 and so the hour below 24, which the hour table's
    // index relies on.
    const uint32_t minute = uint32_t(game_day_time * MINUTE_SCALE) % 1440u;
    const uint32_t hour = minute / 60u;
    interpolate_hours();
    place_sun();
    choose_sky_type(hour);
    switch_lamps(hour);
    // The truck's HUD shows the game's clock.
    if (base_ctrl_u* world = current_world())
        if (game_actor_u* truck = world->get_game_actor(); truck && truck->hud) truck->hud->set_clock(minute);
}

void environment_u::interpolate_hours()
{
    const uint32_t minute = uint32_t(game_day_time * MINUTE_SCALE) % 1440u;
    const uint32_t hour = minute / 60u;
    const uint32_t next = (hour + 1u) % ENVIRONMENT_HOURS;
    // The blend moves in whole minutes: 08:30 gives 0.5 between hours 8 and 9, and 08:59 gives
    // 59/60. Hour 23 blends towards hour 0.
    const float f = float(minute % 60u) * MINUTE_SCALE;
    const hour_colours_t& a = hours[hour];
    const hour_colours_t& b = hours[next];
    if (pp_scene_light_u* sun = pp_global_scene_light.get()) {
        set_rgb(&sun->ambient, mix(a.ambient, b.ambient, f));
        set_rgb(&sun->diffuse, mix(a.diffuse, b.diffuse, f));
        set_rgb(&sun->specular, mix(a.specular, b.specular, f));
        set_rgb(&sun->environment, use_environment_colour ? mix(a.environment, b.environment, f) : vec3_t(1, 1, 1));
    }
    // Set even when there is no sun light packet, since the sky box is lit from this member.
    sky_colour = mix(a.sky, b.sky, f);
}

void environment_u::place_sun()
{
    // The sun rises at a quarter past the hour after the sunrise hour (a = 0) and sets at a
    // quarter past the sunset hour (a = pi); the file reader keeps the span positive.
    const float minute = game_day_time / 60.0f;
    // With sunrise 4 and sunset 20, rise is 315 (05:15) and span is 900 minutes. At 12:45 the
    // angle is 450 / 900 of pi, the top of the arc.
    const float rise = float((sunrise_hour + 1u) * 60u) + 15.0f;
    const float span = float((sunset_hour - sunrise_hour - 1u) * 60u);
    const float a = (minute - rise) / span * std::numbers::pi_v<float>;
    const float c = std::cos(a);
    const float s = std::sin(a);
    // The flare is largest at the horizon, 4 where the cosine is 1 or -1, and smallest at the top
    // of the arc, 1.
    flare_size = std::fabs(c) * 3.0f + 1.0f;
    // The squares of cosine and sine add up to 1, so k is about 0.707 and the direction has length
    // 1.
    const float k = 1.0f / std::sqrt(c * c + s * s + 1.0f);
    const vec3_t direction(-c * k, -s * k, -k);
    if (pp_scene_light_u* sun = pp_global_scene_light.get()) sun->set_direction(direction);
    // The direction is the way the light travels, so the sun is drawn the opposite way. At the top
    // of the arc the direction is about (0, -0.71, -0.71) and the position (0, 8.5, 8.5); a
    // negative sine puts the sun below the horizon.
    sun_position = direction * -SUN_DISTANCE;
}

void environment_u::choose_sky_type(uint32_t hour)
{
    uint32_t type;
    // With sunrise 4 and sunset 20 this gives night from 21 to 3, dawn at 4, the day types from 5
    // to 18 and the sunset types at 19 and 20. In bad weather hour 19 falls through to the last
    // branch and keeps the bad weather sky.
    if (hour < sunrise_hour || hour > sunset_hour) {
        type = NIGHT_SKY;
    } else if (hour == sunrise_hour) {
        type = DAWN_SKY;
    } else if (hour == sunset_hour) {
        type = cloud_state == WEATHER_BAD ? SUNSET_BAD_SKY : SUNSET2_CLEAN_SKY;
    } else if (hour == sunset_hour - 1u && cloud_state != WEATHER_BAD) {
        type = SUNSET1_CLEAN_SKY;
    } else {
        type = cloud_state == WEATHER_CLEAR ? CLEAN_WEATHER_SKY
               : cloud_state == WEATHER_BAD ? BAD_WEATHER_SKY
                                            : CLOUDY_WEATHER_SKY;
    }
    // Light updates come far more often than sky changes; without this return each one would
    // restart the cross-fade from 0.
    if (type == current_texture) return;
    old_texture = current_texture;
    current_texture = type;
    apply_sky_textures();
    set_crossfade(0.0f);
    skybox_transition_timer = 0.0f;
    skybox_transition_active = true;
    // Night falling on rain or snow clears the sky enough for them to fade out.
    if (type == NIGHT_SKY && (rain_intensity > 0.0f || snow_intensity > 0.0f)) set_weather_mode(WEATHER_CLOUDY);
}

void environment_u::switch_lamps(uint32_t hour)
{
    base_ctrl_u* world = current_world();
    if (!world) return;
    // The lit span runs across midnight, hence the "or": with on hour 19 and off hour 6 the lamps
    // burn from 19 to 23 and from 0 to 5.
    const uint8_t lit = hour >= lamps_on_hour || hour < lamps_off_hour ? 1 : 0;
    // Only a real change restarts the world's light refresh from position 0, so the comparison
    // must come before lamps_lit is overwritten.
    if (lit != world->lamps_lit) {
        world->light_refresh_running = true;
        world->light_refresh_position = 0;
    }
    world->lamps_lit = lit;
}

void environment_u::update_sun_light(bool on)
{
    pp_scene_light_u* tunnel = pp_global_tunnel_light.get();
    if (!on) {
        if (pp_scene_light_u* sun = pp_global_scene_light.get()) sun->specular = vec4_t(0, 0, 0, 0);
        if (tunnel) tunnel->specular = vec4_t(0, 0, 0, 0);
        return;
    }
    // No colours are saved when the light is switched off; they are worked out again from the
    // clock and the hour table.
    interpolate_hours();
    if (tunnel) tunnel->specular = tunnel->ambient;
}

uint32_t environment_u::get_hour_ambient(unsigned hour) const
{
    return table_index_fits(hour, ENVIRONMENT_HOURS) ? pack_colour(hours[hour].ambient) : 0;
}

uint32_t environment_u::get_hour_diffuse(unsigned hour) const
{
    return table_index_fits(hour, ENVIRONMENT_HOURS) ? pack_colour(hours[hour].diffuse) : 0;
}

void environment_u::set_hour_ambient(unsigned hour, uint32_t colour)
{
    if (table_index_fits(hour, ENVIRONMENT_HOURS)) hours[hour].ambient = unpack_colour(colour);
}

void environment_u::set_hour_diffuse(unsigned hour, uint32_t colour)
{
    if (table_index_fits(hour, ENVIRONMENT_HOURS)) hours[hour].diffuse = unpack_colour(colour);
}

float environment_u::get_crossfade() const
{
    return sky_paint ? sky_paint->color.w : 1.0f;
}

// Changes only the stored factor. The fog does not follow until apply_fog runs, so callers that
// need both call it afterwards.
void environment_u::set_crossfade(float factor)
{
    if (sky_paint) sky_paint->color.w = factor;
}

void environment_u::apply_fog()
{
    // After the first light update there is no old sky type yet. Taking the current one blends the
    // fog with itself, which gives the right fog at any factor.
    if (old_texture == SKY_TYPE_NONE) old_texture = current_texture;
    // All four lookups are checked before anything is written, so a type outside the tables leaves
    // both the density and the packet as they were.
    if (!table_index_fits(current_texture, fog_colours.count) || !table_index_fits(old_texture, fog_colours.count) ||
        !table_index_fits(current_texture, fog_densities.count) || !table_index_fits(old_texture, fog_densities.count))
        return;
    const float t = get_crossfade();
    const vec3_t colour = mix(fog_colours[old_texture], fog_colours[current_texture], t);
    const float old_density = fog_densities[old_texture];
    // A quarter of the way from density 0.01 to 0.03 this gives 0.02 * 0.25 + 0.01 = 0.015. The
    // member is updated even without a fog packet.
    fog_density = (fog_densities[current_texture] - old_density) * t + old_density;
    if (pp_fog_u* fog = pp_global_fog.get()) fog->fog_data = vec4_t(colour.x, colour.y, colour.z, fog_density);
}

void environment_u::reset_fog()
{
    set_crossfade(1.0f);
    skybox_transition_active = false;
    // Has to follow the new factor, because apply_fog reads it from the sky paint.
    apply_fog();
}

void environment_u::set_fog_enabled(bool on)
{
    if (on) {
        apply_fog();
    } else if (pp_fog_u* fog = pp_global_fog.get()) {
        // Only the packet is zeroed. fog_density keeps its last value, and the next apply_fog, for
        // instance from a fog setter, brings the fog back.
        fog->fog_data = vec4_t(0, 0, 0, 0);
    }
}

uint32_t environment_u::get_fog_colour(uint32_t type) const
{
    return table_index_fits(type, fog_colours.count) ? pack_colour(fog_colours[type]) : 0;
}

void environment_u::set_fog_colour(uint32_t type, uint32_t colour)
{
    if (!table_index_fits(type, fog_colours.count)) return;
    fog_colours[type] = unpack_colour(colour);
    apply_fog();
}

float environment_u::get_fog_density_of(uint32_t type) const
{
    return table_index_fits(type, fog_densities.count) ? fog_densities[type] : 0.0f;
}

void environment_u::set_fog_density(uint32_t type, float density)
{
    if (!table_index_fits(type, fog_densities.count)) return;
    fog_densities[type] = density;
    apply_fog();
}

void environment_u::set_no_weather_item(no_weather_item_u* item, bool remove)
{
    no_weather_item_u* held = no_weather_item.get();
    if (remove) {
        if (item && item == no_weather_item.get_raw()) no_weather_item.reset();
        return;
    }
    if (!item) return;
    if (held && held != item) {
        const base_ctrl_u* world = current_world();
        // Without a current world the distances are measured from the origin.
        const vec3_t observer = world ? world->get_observer_position() : vec3_t(0, 0, 0);
        const node_item_u* new_node = item->node.get();
        const node_item_u* held_node = held->node.get();
        // Squared distances are enough for a comparison. An item without a node counts as
        // infinitely far, so it loses to one that has a node.
        const float new_distance = new_node ? length_squared(new_node->position - observer) : INFINITY;
        const float held_distance = held_node ? length_squared(held_node->position - observer) : INFINITY;
        // On a tie the held item stays, also when neither item has a node.
        if (held_distance <= new_distance) return;
    }
    no_weather_item.set(item);
}

}  // namespace zelvo
