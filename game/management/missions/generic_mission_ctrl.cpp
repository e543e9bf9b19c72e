/*
 * Runs one cargo job from its start to its entry in the player's statistics. start fixes the
 * target, the reward and the clock; create_trailer adds the trailer afterwards, so the code in
 * between and after the end has to work without one. The frame, drawing and position calls
 * therefore ask get_trailer each time and fall back to a default or do nothing when it gives null.
 * finish reads the damage while the trailer still exists, lets the base end the mission, then
 * releases the cargo and counts a success.
 */
#include "game/management/missions/generic_mission_ctrl.h"

#include "game/game_proc.h"
#include "game/management/mission_data_units.h"
#include "game/management/missions/mission_manager.h"
#include "game/management/missions/mission_trailer.h"
#include "game/ui/components/format_thousands.h"
#include "game/world/network/node_item.h"
#include "game/world/points/mission_point_item.h"
#include "zxcore/log/message.h"
#include "zxshared/localize/lcl.h"

namespace zelvo {

ZX_UNIT_DEFINE_OWN_DESTROY(generic_mission_ctrl_u);

generic_mission_ctrl_u::generic_mission_ctrl_u(unit_system_t* system) : base_mission_ctrl_u(system)
{
    skip_final_on_failure = true;
}

generic_mission_ctrl_u::~generic_mission_ctrl_u()
{
    release_all();
}

// The own references go before the attributes and the base part. The destructor runs release_all
// again, which is harmless because each release leaves its pointer null.
void generic_mission_ctrl_u::destroy()
{
    release_all();
    _destroy_attributes(unit_descriptor);
    unit_parent_t::destroy();
}

void generic_mission_ctrl_u::release_all()
{
    release_cargo();
    // The cast gives the null a pointer type; a bare nullptr would not let the template deduce its
    // unit type.
    mission_hold_link(&cargo, static_cast<cargo_data_u*>(nullptr));
    mission_hold_link(&target_point, static_cast<mission_point_item_u*>(nullptr));
}

void generic_mission_ctrl_u::release_cargo()
{
    target_marker.release();
    // The member is cleared before the release, so a call that comes back here while the trailer
    // is being destroyed finds no trailer.
    unit_base_t* trailer = cargo_trailer;
    cargo_trailer = nullptr;
    unit_base_t::release_owned(trailer);
}

mission_trailer_link_t* generic_mission_ctrl_u::get_trailer() const
{
    return mission_live_trailer(cargo_trailer);
}

bool generic_mission_ctrl_u::start(cargo_data_u* carried, mission_point_item_u* /*source*/,
                                   mission_point_item_u* target, float reward, float time_limit_s,
                                   bool is_overweight, const char* face)
{
    // Everything that can fail is checked before the first member is written, so a refused job
    // leaves the mission as it was.
    const node_item_u* node = target && target->is_alive() ? target->get_node(JOB_DELIVERY_NODE) : nullptr;
    if (!carried || !carried->is_alive() || !node) {
        error("[mission] A job needs a live cargo and a target point with its delivery node: none starts.");
        return false;
    }
    avatar = face ? face : "";
    mission_truck_t* truck = get_truck();
    // Without a vehicle there is no placement to keep, and start_placement stays as it is.
    if (truck && truck->has_vehicle()) start_placement = truck->get_vehicle_placement();
    mission_hold_link(&cargo, carried);
    mission_hold_link(&target_point, target);
    target_place.position = node->position;
    target_place.rotation.set_cartes(node->direction);
    target_marker.create(MISSION_UNLOAD_MARKER, MISSION_UNLOAD_MARKER_ANIM);
    target_marker.place(target_place);
    money_reward = reward;
    points_reward = JOB_POINTS;
    // The description gets the plain reward, without the timed and overweight shares added below.
    write_description(reward);
    if (time_limit_s > 0.0f) {
        start_clock(time_limit_s);
        // Both shares are taken from the plain reward, not from the grown sum. With shares of 0.2
        // and 0.3 a timed, overweight job of 1000 gives 1000 + 200 + 300 = 1500, not 1560.
        money_reward += reward * MISSION_TIMED_SHARE;
    }
    if (is_overweight) money_reward += reward * MISSION_OVERWEIGHT_SHARE;
    return true;
}

void generic_mission_ctrl_u::write_description(float reward)
{
    string_dyn_t money;
    format_thousands(&money, "$ ", double(reward));
    string_dyn_t line;
    // Reads the cargo's name and the target's city through the held links, so start must set both
    // before calling this. The result reads like "name, city, $ amount", with the amount coloured.
    line.printf("%s, %s, <color value=FF30FF30>%s", cargo->name.c_str(), target_point->city_name.c_str(),
                money.c_str());
    description = lcl_translate(line.c_str(), nullptr, 0);
}

mission_trailer_t* generic_mission_ctrl_u::create_trailer(unit_base_t* trailer_data, bool is_overweight)
{
    // The null second data asks for a single trailer, not a pair.
    unit_base_t* trailer = mission_make_trailer(get_system(), MISSION_TRAILER_CLASS, trailer_data, nullptr);
    if (!trailer) return nullptr;
    // The new trailer exists before the old one is released, so a failed call leaves the previous
    // trailer in place.
    unit_base_t::release_owned(cargo_trailer);
    cargo_trailer = trailer;
    get_trailer()->set_overweight(is_overweight);
    // The caller gets a member of the mission, not the trailer itself. It looks the trailer up on
    // every call, so once the trailer is gone it reports a zero size and ignores placing and
    // dropping.
    return &placed_trailer_;
}

vec3_t generic_mission_ctrl_u::placed_trailer_t::get_size() const
{
    mission_trailer_link_t* trailer = job_->get_trailer();
    return trailer ? trailer->get_size() : vec3_t(0, 0, 0);
}

void generic_mission_ctrl_u::placed_trailer_t::set_placement(const placement_t& placement)
{
    if (mission_trailer_link_t* trailer = job_->get_trailer()) trailer->set_world_placement(placement);
}

void generic_mission_ctrl_u::placed_trailer_t::drop_to_ground()
{
    if (mission_trailer_link_t* trailer = job_->get_trailer()) trailer->drop_to_ground();
}

void generic_mission_ctrl_u::update()
{
    base_mission_ctrl_u::update();
    if (!is_alive()) return;  // the mission ended and destroyed itself
    target_marker.update(game_frame_seconds());
    if (mission_trailer_link_t* trailer = get_trailer()) trailer->update_trailer();
}

void generic_mission_ctrl_u::render()
{
    target_marker.render(true);
    if (mission_trailer_link_t* trailer = get_trailer()) trailer->render_trailer(true);
}

void generic_mission_ctrl_u::render_extra()
{
    if (mission_trailer_link_t* trailer = get_trailer()) trailer->render_trailer_extra();
}

void generic_mission_ctrl_u::remove_decal_receiver(const void* receiver)
{
    if (mission_trailer_link_t* trailer = get_trailer()) trailer->remove_decal_receiver(receiver);
}

vec3_t generic_mission_ctrl_u::get_subject_position()
{
    mission_trailer_link_t* trailer = get_trailer();
    return trailer ? trailer->get_world_placement().position : vec3_t(0, 0, 0);
}

quat_t generic_mission_ctrl_u::get_subject_orientation()
{
    mission_trailer_link_t* trailer = get_trailer();
    return trailer ? trailer->get_world_placement().rotation : quat_t::zero;
}

vec3_t generic_mission_ctrl_u::get_marker_position()
{
    mission_trailer_link_t* trailer = get_trailer();
    // A hitched trailer needs no pointing at, so the marker position moves on to the target;
    // without a live trailer it is the target as well.
    if (trailer && !trailer->is_hitched()) return trailer->get_world_placement().position;
    return get_target_position();
}

bool generic_mission_ctrl_u::is_at_target()
{
    mission_trailer_link_t* trailer = get_trailer();
    // The check also writes backing_bonus, so asking whether the trailer has arrived can change
    // the mission's state.
    return trailer && mission_trailer_delivered(*trailer, target_place, &backing_bonus);
}

float generic_mission_ctrl_u::get_cargo_damage()
{
    mission_trailer_link_t* trailer = get_trailer();
    return trailer ? trailer->get_damage() : 0.0f;
}

void generic_mission_ctrl_u::finish(bool is_success, bool stop_truck)
{
    // Once the end has begun, a repeated call must not set the penalty again or count the delivery
    // twice, so it goes to the base alone.
    if (!is_end_open()) {
        base_mission_ctrl_u::finish(is_success, stop_truck);
        return;
    }
    // Must come before release_cargo, after which the damage can no longer be read.
    if (mission_trailer_link_t* trailer = get_trailer()) penalty_fraction = trailer->get_damage();
    base_mission_ctrl_u::finish(is_success, stop_truck);
    release_cargo();
    if (is_success) count_delivery();
}

void generic_mission_ctrl_u::count_delivery()
{
    mission_truck_t* truck = get_truck();
    if (!truck) return;
    mission_job_statistics_t figures = truck->get_job_statistics();
    ++figures.job_delivered;
    figures.total_job_income += money_reward;
    figures.total_company_job_income += money_reward;
    if (money_reward > figures.max_job_income) figures.max_job_income = money_reward;
    // A minimum of 0 means no job yet, so the first job sets it whatever its income. After jobs of
    // 500 and then 300 the maximum is 500 and the minimum 300.
    if (money_reward < figures.min_job_income || figures.min_job_income == 0.0f) figures.min_job_income = money_reward;
    // The figures are a copy taken from the truck; nothing counts until they are handed back here.
    truck->set_job_statistics(figures);
}

}  // namespace zelvo
