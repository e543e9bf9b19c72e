// The game controller's AI traffic: made at start, registered with the road network as
// its items come and go, and updated once a frame after the truck.
#include "game/actors/game_actor.h"
#include "game/management/game_ctrl_unit.h"
#include "game/management/police/police_ctrl.h"
#include "game/traffic/traffic_host.h"
#include "game/traffic/traffic_player.h"
#include "game/traffic/traffic_unit.h"
#include "game/world/environment/environment.h"
#include "game/world/prefabs/prefab_item.h"
#include "game/vehicle/vehicle_storage.h"
#include "game/world/roads/road_item.h"
#include "zxcore/units/unit_system.h"

namespace zelvo {

namespace {

// The game controller as the traffic's host; the traffic it made goes before it.
class game_traffic_host_t : public traffic_host_t {
public:
    // Keeps a bare pointer and owns nothing, so the controller has to outlive the traffic that
    // holds this host.
    explicit game_traffic_host_t(game_ctrl_u* game) : game_(game) {}

    vec3_t get_camera_position() const override { return game_->get_camera_placement().position; }
    physics_scene_t* get_physics_scene() const override { return game_->physics_scene; }
    // Without a trailer storage the count is 0, so a loop over the trailers does not reach
    // get_trailer.
    unsigned get_trailer_count() const override
    {
        return game_->trailer_storage ? game_->trailer_storage->get_count() : 0;
    }
    unit_base_t* get_trailer(unsigned index) const override
    {
        return game_->trailer_storage ? game_->trailer_storage->get_vehicle(index) : nullptr;
    }
    void add_offence(int kind, float amount) override
    {
        // The police are looked up at each offence, so a replaced unit is found at once; with no
        // living police the offence is dropped.
        if (police_ctrl_u* police = game_->get_police()) police->add_offence(kind, amount);
    }
    void query_box(const vec3_t& centre, const vec3_t& half) override { game_->query_box(centre, half); }

private:
    game_ctrl_u* game_;
};

}  // namespace

// The static cast relies on create_traffic, which keeps a unit in traffic only after a dynamic
// cast has proved its class.
traffic_u* game_ctrl_u::get_traffic() const
{
    unit_base_t* unit = traffic.get();
    return unit && unit->is_alive() ? static_cast<traffic_u*>(unit) : nullptr;
}

// Starts by releasing any earlier traffic, so a second call does not leave two. On failure the
// owner and both links stay empty and the game runs without traffic.
void game_ctrl_u::create_traffic()
{
    release_traffic();
    // By name: a program that does not register the class runs without traffic.
    unit_base_t* made = unit_system_t::create_unit(unit_system_t::get_default(), string(GAME_TRAFFIC_CLASS));
    if (!made) return;
    // The owner takes the unit before its class is checked, so that the reset below gives it up
    // when the cast fails.
    traffic = made;
    traffic_u* created = dynamic_cast<traffic_u*>(made);
    if (!created) {
        traffic.reset();
        return;
    }
    // The host is in place before the loading, and the two links are set last, when the unit is
    // ready.
    created->host = std::make_unique<game_traffic_host_t>(this);
    created->load_colors_and_models();
    traffic_link = created;
    traffic_drawing = created;
}

// The links are cleared before the unit is given up, so they do not point to it while it goes.
void game_ctrl_u::release_traffic()
{
    traffic_link = nullptr;
    traffic_drawing = nullptr;
    traffic.reset();
}

void game_ctrl_u::update_traffic(float dt)
{
    traffic_u* ai = get_traffic();
    if (!ai) return;
    const game_actor_u* actor = get_game_actor();
    // Lives on the stack and is lent to the frame by address, so it is valid only during the
    // update below.
    const actor_traffic_player_t player(actor);
    traffic_frame_t frame;
    frame.player_lane = get_player_lane();
    // Without a living environment the frame keeps its own default time and fog.
    if (environment && environment->is_alive()) {
        frame.day_minutes = environment->get_day_minutes();
        frame.fog_density = environment->get_fog_density();
    }
    // The player object is built even for a null actor, but the traffic sees it only when the
    // actor has a vehicle.
    frame.player = actor && actor->has_vehicle() ? &player : nullptr;
    ai->update(dt, frame);
}

// Items that are not roads, or that are flagged to carry no traffic, are passed over. Nothing is
// queued here while there is no traffic.
void game_ctrl_u::on_road_item_added(kdop_item_u* item)
{
    traffic_u* ai = get_traffic();
    road_item_u* road = as_road(item);
    if (ai && road && !(road->item_flags & TRAFFIC_ITEM_NO_TRAFFIC)) ai->add_road_item(road);
}

void game_ctrl_u::on_road_item_removed(kdop_item_u* item)
{
    traffic_u* ai = get_traffic();
    road_item_u* road = as_road(item);
    // The same flag test as on adding, so the flag must not change while the road is registered,
    // or the two calls no longer pair up.
    if (ai && road && !(road->item_flags & TRAFFIC_ITEM_NO_TRAFFIC)) ai->remove_road_item(road);
}

void game_ctrl_u::on_prefab_item_added(kdop_item_u* item)
{
    traffic_u* ai = get_traffic();
    prefab_item_u* prefab = dynamic_cast<prefab_item_u*>(item);
    if (ai && prefab && !(prefab->item_flags & TRAFFIC_ITEM_NO_TRAFFIC)) ai->add_prefab(prefab);
}

// Mirrors on_prefab_item_added with the same cast and flag test, so that only prefabs that could
// have been registered are removed.
void game_ctrl_u::on_prefab_item_removed(kdop_item_u* item)
{
    traffic_u* ai = get_traffic();
    prefab_item_u* prefab = dynamic_cast<prefab_item_u*>(item);
    if (ai && prefab && !(prefab->item_flags & TRAFFIC_ITEM_NO_TRAFFIC)) ai->remove_prefab(prefab);
}

}  // namespace zelvo
