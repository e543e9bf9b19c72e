// The player's truck as the traffic sees it: the points where it blocks a vehicle and its
// speed, taken from the truck's live vehicle each time they are asked for.
#pragma once

#include "game/traffic/traffic_unit.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class game_actor_u;

// Holds the truck without a reference: the game controller makes one for each frame.
class actor_traffic_player_t : public traffic_player_t {
public:
    explicit actor_traffic_player_t(const game_actor_u* truck) : truck_(truck) {}

    // The middle of wheels 1 and 0, the towed trailer's body position (while one is
    // towed), the middle of wheels 3 and 2.
    unsigned get_obstacle_points(vec3_t out[3]) const override;
    bool get_front_point(vec3_t* out) const override;
    float get_speed() const override;
    bool tows_trailer() const override;
    bool get_vehicle_position(vec3_t* out) const override;
    // The HUD's group-of-trucks icon fades towards the closeness and counts the length.
    void show_group(float closeness, unsigned length, float dt) const override;

private:
    bool wheel_middle(unsigned a, unsigned b, vec3_t* out) const;

    const game_actor_u* truck_;
};

}  // namespace zelvo

#pragma GCC visibility pop
