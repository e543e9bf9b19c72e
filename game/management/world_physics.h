// The physics set-up of a world.
//
// Every world controller owns one physics server on the ODE back end and one scene of it,
// in which the vehicles, trailers, traffic and the collision shapes of the world items live.
// The same set-up holds for the game, the main menu's background scene and the editor: a
// fixed step of 1/30 s, the origin at 0, gravity of 9.81 downwards along y, the friction of
// the first five surfaces and the collision pair table of the game's materials.
#pragma once

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class physics_scene_t;

// The scale the world's scenes are created with.
inline constexpr float WORLD_PHYSICS_SCALE = 1.0f;

// Applies the world's settings to a fresh scene: step rate 30, origin (0, 0, 0), gravity
// (0, -9.81 / scale, 0), debug drawing mode 1 when "g_colbox" begins with "1" (otherwise
// the scene's own mode stays), surfaces 0-4 and the collision pairs.
void world_physics_set_up(physics_scene_t* scene);

// Whether "g_colbox" asks for debug drawing: the text of the variable that holds its value
// (at the end of its link chain; its default when it holds no value) begins with "1".
bool world_physics_wants_debug_boxes();

}  // namespace zelvo

#pragma GCC visibility pop
