/*
 * Defines the console variable records and the two tables that fix the order in which they reach
 * the host. The register functions walk those tables and hand each record over by pointer through
 * engine_api_table, so that table has to be usable before either is called. A record with no
 * callback is simply read by name. The two interior camera limits also mirror their text into
 * plain floats, and g_lang passes its new text to the language pack code.
 */
#include "game/game_vars.h"

#include <cstdlib>

#include "game/engine_api.h"
#include "game/lang_pack.h"

namespace zelvo {

namespace {

constexpr int INT = cvar_t::TYPE_INT;
constexpr int FLOAT = cvar_t::TYPE_FLOAT;
constexpr int STRING = cvar_t::TYPE_STRING;

}  // namespace

// {name, default, type, change callback, stored, read-only}
cvar_t g_console = {"g_console", "1", INT, nullptr, true, false};
cvar_t g_minicon = {"g_minicon", "0", INT, nullptr, true, false};
cvar_t g_fps = {"g_fps", "0", INT, nullptr, true, false};
cvar_t g_colbox = {"g_colbox", "0", INT, nullptr, true, false};
cvar_t g_view_dist = {"g_view_dist", "1.0", FLOAT, nullptr, true, false};
// The callback can refuse a text: a name with characters outside a-z, 0-9 and underscore returns
// false and leaves the loaded pack in place.
cvar_t g_lang = {"g_lang", "en", STRING, lang_pack_on_change, true, false};
cvar_t g_flyspeed = {"g_flyspeed", "0.0", FLOAT, nullptr, true, false};
cvar_t g_atrans = {"g_atrans", "1", INT, nullptr, true, false};
cvar_t g_points = {"g_points", "0.0", FLOAT, nullptr, true, false};
cvar_t g_show_map = {"g_show_map", "1", INT, nullptr, true, false};
cvar_t g_mph = {"g_mph", "1", INT, nullptr, true, false};
cvar_t g_reflection = {"g_reflection", "1", INT, nullptr, true, false};
cvar_t g_quality = {"g_quality", "2", INT, nullptr, true, false};
cvar_t g_clock_24 = {"g_clock_24", "0", INT, nullptr, true, false};
cvar_t g_joy_axis_steer = {"g_joy_axis_steer", "16", INT, nullptr, true, false};
cvar_t g_joy_axis_steer_dz = {"g_joy_axis_steer_dz", "0.0", FLOAT, nullptr, true, false};
cvar_t g_joy_axis_steer_sens = {"g_joy_axis_steer_sens", "0.6", FLOAT, nullptr, true, false};
cvar_t g_joy_axis_combine = {"g_joy_axis_combine", "0", INT, nullptr, true, false};
cvar_t g_joy_axis_ff = {"g_joy_axis_ff", "0", INT, nullptr, true, false};
cvar_t g_joy_axis_throttle = {"g_joy_axis_throttle", "16", INT, nullptr, true, false};
cvar_t g_joy_axis_throttle_dz = {"g_joy_axis_throttle_dz", "0.0", FLOAT, nullptr, true, false};
cvar_t g_joy_ff_gain = {"g_joy_ff_gain", "1.0", FLOAT, nullptr, true, false};
cvar_t g_joy_axis_brake = {"g_joy_axis_brake", "16", INT, nullptr, true, false};
cvar_t g_joy_axis_brake_dz = {"g_joy_axis_brake_dz", "0.0", FLOAT, nullptr, true, false};
cvar_t g_steering_func_param = {"g_steering_func_param", "0.0", FLOAT, nullptr, true, false};
// The interior camera's limits in degrees, kept by their change callbacks.
float game_interior_camera_left_limit = 60.0f;
// Both floats start at the values their records' default texts parse to, so they are right even
// before a callback has run. Keep each pair in step.
float game_interior_camera_right_limit = -62.0f;
namespace {
// A null text is read as an empty one, because strtod needs a real string. Text with no leading
// number gives 0, so "abc" sets the limit to 0 degrees.
bool set_left_limit(cvar_t*, const char* text)
{
    game_interior_camera_left_limit = float(std::strtod(text ? text : "", nullptr));
    return true;
}
bool set_right_limit(cvar_t*, const char* text)
{
    game_interior_camera_right_limit = float(std::strtod(text ? text : "", nullptr));
    return true;
}
}  // namespace
// The trailing f in the default is harmless: strtod reads the longest numeric prefix, so "60.0f"
// gives 60.0. Unlike the other records here, these two have the stored flag off.
cvar_t g_interior_camera_left_limit = {"g_interior_camera_left_limit", "60.0f", FLOAT, &set_left_limit, false, false};
cvar_t g_interior_camera_right_limit = {"g_interior_camera_right_limit", "-62.0f", FLOAT, &set_right_limit, false, false};

cvar_t r_driver = {"r_driver", "gl", STRING, nullptr, true, false};
cvar_t r_device = {"r_device", "gl", STRING, nullptr, true, false};
cvar_t r_mode = {"r_mode", "800x600x32x0", STRING, nullptr, true, false};
cvar_t r_fullscreen = {"r_fullscreen", "1", INT, nullptr, true, false};
cvar_t r_path = {"r_path", "5", INT, nullptr, true, false};
cvar_t r_gamma = {"r_gamma", "1.0", FLOAT, nullptr, true, false};

// The size comes from the header, so a new record needs its entry here and a higher count there.
// With fewer entries than the count, the array ends in null pointers, which the register loop
// would pass to the host.
cvar_t* const game_variables[GAME_VARIABLE_COUNT] = {
    &g_console,
    &g_minicon,
    &g_fps,
    &g_colbox,
    &g_view_dist,
    &g_lang,
    &g_flyspeed,
    &g_atrans,
    &g_points,
    &g_show_map,
    &g_mph,
    &g_reflection,
    &g_quality,
    &g_clock_24,
    &g_joy_axis_steer,
    &g_joy_axis_steer_dz,
    &g_joy_axis_steer_sens,
    &g_joy_axis_combine,
    &g_joy_axis_ff,
    &g_joy_axis_throttle,
    &g_joy_axis_throttle_dz,
    &g_joy_ff_gain,
    &g_joy_axis_brake,
    &g_joy_axis_brake_dz,
    &g_steering_func_param,
    &g_interior_camera_left_limit,
    &g_interior_camera_right_limit,
};

cvar_t* const game_gfx_variables[GAME_GFX_VARIABLE_COUNT] = {
    &r_driver, &r_device, &r_mode, &r_fullscreen, &r_path, &r_gamma,
};

void game_register_variables()
{
    for (cvar_t* v : game_variables) engine_api_table._cvar_register_variable(v, false);
}

void game_register_gfx_variables()
{
    for (cvar_t* v : game_gfx_variables) engine_api_table._cvar_register_variable(v, false);
}

}  // namespace zelvo
