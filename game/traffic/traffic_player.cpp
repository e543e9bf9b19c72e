/*
 * Reads the player's truck afresh for each question the traffic asks: where it stands in the way,
 * how fast it goes and whether it tows. A null truck gives no points, no position, zero speed and
 * no trailer, and show_group then does nothing.
 */
#include "game/traffic/traffic_player.h"

#include "game/actors/game_actor.h"
#include "game/actors/hud/game_hud.h"
#include "game/vehicle/trailer.h"

namespace zelvo {

namespace {

constexpr float KMH_TO_MS = 1.0f / 3.6f;

}  // namespace

bool actor_traffic_player_t::wheel_middle(unsigned a, unsigned b, vec3_t* out) const
{
    vec3_t pa, pb;
    if (!truck_ || !truck_->get_wheel_position(&pa, a) || !truck_->get_wheel_position(&pb, b)) return false;
    *out = (pa + pb) * 0.5f;
    return true;
}

unsigned actor_traffic_player_t::get_obstacle_points(vec3_t out[3]) const
{
    // Points are packed without gaps: with no trailer the two wheel middles land in out[0] and
    // out[1] and the result is 2, so a caller may read only the first n entries.
    unsigned n = 0;
    if (wheel_middle(1, 0, &out[n])) ++n;
    if (const trailer_u* trailer = truck_ ? truck_->get_trailer() : nullptr; trailer && trailer->get_body())
        out[n++] = trailer->get_world_placement().position;
    if (wheel_middle(3, 2, &out[n])) ++n;
    return n;
}

bool actor_traffic_player_t::get_front_point(vec3_t* out) const
{
    return wheel_middle(0, 1, out);
}

float actor_traffic_player_t::get_speed() const
{
    return truck_ && truck_->has_vehicle() ? truck_->get_vehicle_speed_kmh() * KMH_TO_MS : 0.0f;
}

bool actor_traffic_player_t::tows_trailer() const
{
    const trailer_u* trailer = truck_ ? truck_->get_trailer() : nullptr;
    return trailer && trailer->is_alive();
}

bool actor_traffic_player_t::get_vehicle_position(vec3_t* out) const
{
    if (!truck_ || !truck_->has_vehicle()) return false;
    *out = truck_->get_vehicle_placement().position;
    return true;
}

void actor_traffic_player_t::show_group(float closeness, unsigned length, float dt) const
{
    if (truck_ && truck_->hud) truck_->hud->update_group_icon(closeness, length, dt);
}

}  // namespace zelvo
