// The game's console variables.
//
// The game process registers 33 variables with the host: the 27 game variables when it
// starts and the six graphics variables once the graphics devices exist. All are the
// module's static records, registered as masters; they stay registered while the module
// is loaded. The stored ones are written to "/home/config.cfg" when the game ends.
#pragma once

#include "zxshared/console/cvar.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

inline constexpr unsigned GAME_VARIABLE_COUNT = 27;
inline constexpr unsigned GAME_GFX_VARIABLE_COUNT = 6;

// The game variables, "g_console" to "g_interior_camera_right_limit", in registration
// order; the graphics variables "r_driver" to "r_gamma", in registration order.
extern cvar_t* const game_variables[GAME_VARIABLE_COUNT];
extern cvar_t* const game_gfx_variables[GAME_GFX_VARIABLE_COUNT];

// The records the game reads by name.
extern cvar_t g_console;
extern cvar_t g_minicon;
extern cvar_t g_fps;
extern cvar_t g_colbox;
extern cvar_t g_view_dist;
extern cvar_t g_lang;
extern cvar_t g_reflection;
extern cvar_t g_points;  // the best points the player has reached
extern cvar_t r_driver;
extern cvar_t r_device;
extern cvar_t r_mode;
extern cvar_t r_fullscreen;
extern cvar_t r_path;

// The interior camera's head-look limits in degrees, left (positive) and right, as the
// change callbacks of "g_interior_camera_left_limit" and "g_interior_camera_right_limit"
// last set them (the texts read with strtod; every text is accepted).
extern float game_interior_camera_left_limit;
extern float game_interior_camera_right_limit;

// Register the game variables / the graphics variables with the host, in order.
void game_register_variables();
void game_register_gfx_variables();

}  // namespace zelvo

#pragma GCC visibility pop
