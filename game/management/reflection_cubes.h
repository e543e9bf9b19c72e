// Reflection cube maps.
//
// The game process keeps three cube maps (game_proc.h): the vehicle cube mirrors the world
// around a truck on its paint and glass; the generic and water cubes hold only the sky.
// Each face f of a cube is drawn as target f + 2 of the cube's drawable, from the cube's
// centre with the face's camera rotation (reflection_face_rotation) and the cube view: a
// 90-degree frustum 1 to 80 m deep over the whole drawable. The sky cube pass draws all six
// faces; the vehicle cube pass draws half the cube, three faces, each time, so that two
// passes refresh it whole. The game controller and the main menu run these passes before
// the frame's own view is pushed (game_reflections.cpp, menu_background.cpp).
#pragma once

#include "zxcore/math/quat.h"
#include "zxcore/math/vec.h"

namespace zelvo {
class r_context_t;
class r_drawable_t;
struct viewport_t;
}  // namespace zelvo

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class base_ctrl_u;
class environment_u;
class reflection_traffic_t;

inline constexpr unsigned REFLECTION_FACES = 6;
// The drawable target of face 0; face f is target REFLECTION_FIRST_TARGET + f.
inline constexpr int REFLECTION_FIRST_TARGET = 2;
inline constexpr unsigned REFLECTION_HALF_FACES = 3;
// The cube view's perspective.
inline constexpr float REFLECTION_NEAR = 1.0f;
inline constexpr float REFLECTION_FAR = 80.0f;
inline constexpr float REFLECTION_FOV = 90.0f;  // degrees
// The squared draw distance of signs and traffic lights inside a vehicle cube pass.
inline constexpr float REFLECTION_SIGN_DISTANCE_SQ = 5120.0f;
// The face the items' extra drawing (decals, lamps) is left out of.
inline constexpr unsigned REFLECTION_NO_EXTRAS_FACE = 3;

// The camera rotation of face (0 to 5; another face gives the identity).
quat_t reflection_face_rotation(unsigned face);
// The three faces a vehicle cube pass draws, in order: 2, 5, 4 with the toggle set, else
// 3, 0, 1.
const unsigned* reflection_half_faces(bool toggle);
// Whether cubes are drawn with the render path: never with 0, 1 (GL1X) or 19 (D3D8 FFP).
bool reflection_path_draws(int path);
// The cube view of drawable: the rectangle and the orthographic rectangle 0, width, height,
// 0 of its size, near REFLECTION_NEAR, far REFLECTION_FAR, field of view REFLECTION_FOV,
// every flag clear.
void reflection_cube_view(r_drawable_t* drawable, viewport_t* out);

// The sky cube pass into drawable on the render path: six faces from centre, each cleared
// of depth and stencil (the colour is kept) and given the environment's sky in its
// reflection variant. Nothing on a path that draws no cubes, or without a drawable; a null
// environment leaves the faces cleared.
void reflection_draw_sky_cube(r_drawable_t* drawable, int path, const vec3_t& centre, environment_u* environment);

// The vehicle cube pass into drawable: the world's geometry within 80 m of centre gathered
// into its second segment cache, then the three faces *toggle picks, each with the sky, the
// gathered segments and extras and, when traffic is given, the traffic; the sign and
// traffic-light distances lowered and the sun light off around the faces. *toggle is
// inverted. Nothing (and the toggle kept) on a path that draws no cubes or without a
// drawable.
void reflection_draw_vehicle_cube(base_ctrl_u* world, r_drawable_t* drawable, int path, const vec3_t& centre,
                                  environment_u* environment, reflection_traffic_t* traffic, bool* toggle);

// The half-cube toggles of the game's vehicle cube and of the menu's, both set at load.
extern bool reflection_game_toggle;
extern bool reflection_menu_toggle;

}  // namespace zelvo

#pragma GCC visibility pop
