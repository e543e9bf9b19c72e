// The global parameter packets and packet arrays of the game.
//
// The whole game shares one set of packets: the main camera, the sun, the truck's head
// light, the fog and the defaults of the other slots, and a few variants (the sky camera
// without translation, the eye-space camera, the 3-D view camera of the UI components, a
// fixed light set for the editor, the tunnel light and a truck light that lights nothing).
// The game process creates them at its start (create_global_packets) and destroys them at
// its end (destroy_global_packets); controllers, the environment, the truck and the UI
// write them every frame. Six global packet arrays combine them for world geometry.
//
// Each packet is held by an owning pointer: releasing it destroys the packet, while the
// arrays that still refer to it keep it in memory until their references go.
#pragma once

#include "game/render/packets/eye_space_packets.h"
#include "game/render/packets/pp_array.h"
#include "game/render/packets/scene_light.h"
#include "zxcore/collections/owner_ptr.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

extern owner_ptr_t<pp_camera_u> pp_global_camera;            // the main camera
extern owner_ptr_t<vek4pp_model_u> pp_global_model;          // identity model matrix
extern owner_ptr_t<pp_fog_u> pp_global_fog;                  // the world's fog
extern owner_ptr_t<pp_scene_light_u> pp_global_scene_light;  // the sun, its own master
extern owner_ptr_t<pp_truck_light_u> pp_global_truck_light;  // the player truck's head lights
extern owner_ptr_t<vek4pp_paint_u> pp_global_paint;
extern owner_ptr_t<vek4pp_texcoordinate_u> pp_global_texcoordinate;
extern owner_ptr_t<pp_camera_u> pp_global_sky_camera;   // the main camera without translation
extern owner_ptr_t<pp_camera_u> pp_global_eye_camera;   // identity matrices: eye-space geometry
extern owner_ptr_t<pp_camera_u> pp_global_view_camera;  // the UI components' 3-D views
extern owner_ptr_t<pp_fog_u> pp_global_fixed_fog;
extern owner_ptr_t<pp_scene_light_u> pp_global_fixed_scene_light;
extern owner_ptr_t<pp_truck_light_u> pp_global_fixed_truck_light;
extern owner_ptr_t<pp_scene_light_u> pp_global_tunnel_light;       // its own master
extern owner_ptr_t<pp_truck_light_u> pp_global_unlit_truck_light;  // lights nothing

extern pp_array_t* pp_array_default;      // world geometry lit by everything
extern pp_array_t* pp_array_unlit;        // not lit by the head lights
extern pp_array_t* pp_array_tunnel;       // lit by the tunnel light instead of the sun
extern pp_array_t* pp_array_eye_space;    // vertices computed in eye space
extern pp_array_t* pp_array_fixed_light;  // the editor's fixed lighting
extern pp_ref_array_t<2>* pp_array_view;  // the view camera and the model packet

// Registers pp_scene_light_u and pp_truck_light_u in the default unit system's bank and
// creates the fifteen global packets (each replacing the one held) and the six arrays
// (each replacing the one held), in the default unit system. A packet that cannot be made
// leaves its global empty (and its array slots empty); the rest is made all the same.
// False when anything could not be made.
bool create_global_packets();
// Deletes the six arrays and releases the fifteen packets; nothing for what is not there.
void destroy_global_packets();

// The main camera's world-to-eye matrix: pp_global_camera's, the identity without one.
const mat4_t& main_camera_matrix();
// Its eye-to-world matrix.
const mat4_t& main_camera_matrix_inv();

}  // namespace zelvo

#pragma GCC visibility pop
