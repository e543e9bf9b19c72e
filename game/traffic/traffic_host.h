// What the traffic needs of the game around it.
//
// The spawner places vehicles around the camera, builds their bodies in the game's physics
// scene and gives AI trucks trailers from the game's trailer storage; wrecks ask the world
// to bring its collision in around them; a crash with the player's truck is an offence for
// the police. The game controller hands the traffic one host (game_traffic.cpp); tests hand
// their own. The traffic owns its host and deletes it with itself.
#pragma once

#include <cstdint>

#include "zxcore/math/vec.h"

// The unit classes of the libraries, visible beyond the module.
namespace zelvo {
class unit_base_t;
}  // namespace zelvo

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class physics_scene_t;

class traffic_host_t {
public:
    virtual ~traffic_host_t() = default;
    // Where the camera stands; the origin without one.
    virtual vec3_t get_camera_position() const = 0;
    // The scene the vehicles' bodies live in; null: no bodies (and no wrecks).
    virtual physics_scene_t* get_physics_scene() const = 0;
    // The trailer data units an AI truck may pull.
    virtual unsigned get_trailer_count() const = 0;
    virtual unit_base_t* get_trailer(unsigned index) const = 0;
    // A police offence of the kind and amount against the player.
    virtual void add_offence(int kind, float amount) = 0;
    // Brings in the collision of the world items within centre ± half.
    virtual void query_box(const vec3_t& centre, const vec3_t& half) = 0;
};

}  // namespace zelvo

#pragma GCC visibility pop
