// The player's truck's two cameras.
//
// actor_camera_u follows the truck: each frame its placement becomes the truck's view of
// its current mode (game_actor_u::get_camera_placement, game_actor_view.cpp).
// mirror_camera_u is the cab's rear-view mirror: beside the cab on the side that the
// truck reports, looking backwards; with no side it keeps its last placement.
// Both act only while the active controller has a player's truck.
#pragma once

#include "game/actors/base_camera.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class game_actor_u;

// The mirror's offset from the front wheel of its side, before the truck's rotation.
inline constexpr float MIRROR_CAMERA_SIDE = 1.5f;
inline constexpr float MIRROR_CAMERA_HEIGHT = 2.7f;

class actor_camera_u : public base_camera_u {
    ZX_UNIT(actor_camera_u, base_camera_u);

    void update() override;
    // The truck's view placement for this frame.
    void follow(game_actor_u* truck);
};

class mirror_camera_u : public base_camera_u {
    ZX_UNIT(mirror_camera_u, base_camera_u);

    void update() override;
    // The mirror of side (1 left, 2 right; anything else changes nothing) of a truck at
    // truck with the front wheel positions left_wheel and right_wheel (truck space).
    void place(int side, const placement_t& truck, const vec3_t& left_wheel, const vec3_t& right_wheel);
};

// The player's truck of the active controller, or null.
game_actor_u* camera_player_truck();

}  // namespace zelvo

#pragma GCC visibility pop
