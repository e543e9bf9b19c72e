/*
 * Runs a quest in which a trailer is made at a start place and has to be brought to a target
 * place. start holds the quest, lends its vehicle if there is one, sets the marker and calls the
 * virtual create_trailer, which derived missions replace to change the load. update and render
 * pass each frame on to the trailer, and is_at_target tells whether it is delivered. finish
 * settles chat, damage and income once, then lets trailer and marker go. cargo_trailer is the one
 * owned link, reached elsewhere through get_trailer, which may give null.
 */
#include "game/management/missions/cargo_mission_ctrl.h"

#include "game/game_proc.h"
#include "game/management/mission_data_units.h"
#include "game/management/missions/mission_links.h"
#include "game/management/missions/mission_manager.h"
#include "game/management/missions/mission_trailer.h"
#include "zxcore/log/message.h"

namespace zelvo {

ZX_UNIT_DEFINE_OWN_DESTROY(cargo_mission_ctrl_u);
ZX_UNIT_DEFINE(cargo_double_mission_ctrl_u);

namespace {

// Whether the unit exists and is alive.
bool is_live(const unit_base_t* unit)
{
    return unit && unit->is_alive();
}

}  // namespace

cargo_mission_ctrl_u::~cargo_mission_ctrl_u()
{
    release_all();
}

void cargo_mission_ctrl_u::destroy()
{
    // Runs before the attributes and the parent are torn down, as giving the truck back still uses
    // this mission's state. The destructor repeats the call.
    release_all();
    _destroy_attributes(unit_descriptor);
    unit_parent_t::destroy();
}

void cargo_mission_ctrl_u::release_all()
{
    lent_truck.give_back(get_truck());
    release_cargo();
    mission_hold_link(&quest, static_cast<quest_data_u*>(nullptr));
}

void cargo_mission_ctrl_u::release_cargo()
{
    target_marker.release();
    unit_base_t* trailer = cargo_trailer;
    // The member is emptied before the release, so get_trailer cannot hand out a trailer that is
    // on its way out.
    cargo_trailer = nullptr;
    unit_base_t::release_owned(trailer);
}

mission_trailer_link_t* cargo_mission_ctrl_u::get_trailer() const
{
    return mission_live_trailer(cargo_trailer);
}

void cargo_mission_ctrl_u::start(quest_data_u* played, const placement_t& start, const placement_t& target)
{
    mission_truck_t* truck = get_truck();
    // Taken before the quest's vehicle is lent. It serves twice: as the stored placement and as
    // the spot where the lent vehicle is put.
    if (truck && truck->has_vehicle()) start_placement = truck->get_vehicle_placement();
    // Held before the first possible finish, because set_final_chat reads the quest to pick the
    // fail chat; without a quest there is no chat.
    mission_hold_link(&quest, played);
    if (!quest) {
        error("[mission] A cargo mission was started without a quest.");
        finish(false, false);
        return;
    }
    truck_damage_limit = quest->truck_damage_limit;
    cargo_damage_limit = quest->trailer_damage_limit;
    // Tested before the clock starts and the vehicle is lent, so a quest without a live trailer
    // ends with neither done.
    if (!is_live(quest->trailer)) {
        finish(false, false);
        return;
    }
    start_quest_time(*quest);
    if (is_live(quest->vehicle) && truck) lent_truck.lend(truck, quest->vehicle, start_placement);
    start_place = start;
    target_place = target;
    target_marker.create(MISSION_UNLOAD_MARKER, MISSION_UNLOAD_MARKER_ANIM);
    target_marker.place(target_place);
    // Must come before create_trailer, because an override may replace the reward with its own, as
    // the box mission does.
    money_reward = quest->money_reward;
    points_reward = quest->points_reward;
    // Without its trailer the mission could never be delivered: it ends at once.
    if (!create_trailer(quest)) finish(false, false);
}

bool cargo_mission_ctrl_u::create_trailer(quest_data_u* played)
{
    // The new trailer is made before the old one is released, so a failure returns false with
    // cargo_trailer unchanged. start_place must already be set, since the trailer is put there.
    unit_base_t* trailer = mission_make_trailer(get_system(), MISSION_TRAILER_CLASS, played->trailer, nullptr);
    if (!trailer) return false;
    unit_base_t::release_owned(cargo_trailer);
    cargo_trailer = trailer;
    mission_place_trailer(get_trailer(), start_place, true);
    return true;
}

void cargo_mission_ctrl_u::update()
{
    base_mission_ctrl_u::update();
    if (!is_alive()) return;  // the mission ended and destroyed itself
    target_marker.update(game_frame_seconds());
    if (mission_trailer_link_t* trailer = get_trailer()) trailer->update_trailer();
}

void cargo_mission_ctrl_u::render()
{
    target_marker.render(true);
    if (mission_trailer_link_t* trailer = get_trailer()) trailer->render_trailer(true);
}

void cargo_mission_ctrl_u::render_extra()
{
    if (mission_trailer_link_t* trailer = get_trailer()) trailer->render_trailer_extra();
}

vec3_t cargo_mission_ctrl_u::get_subject_position()
{
    mission_trailer_link_t* trailer = get_trailer();
    return trailer ? trailer->get_world_placement().position : vec3_t(0, 0, 0);
}

quat_t cargo_mission_ctrl_u::get_subject_orientation()
{
    mission_trailer_link_t* trailer = get_trailer();
    return trailer ? trailer->get_world_placement().rotation : quat_t::zero;
}

vec3_t cargo_mission_ctrl_u::get_marker_position()
{
    mission_trailer_link_t* trailer = get_trailer();
    // The marker leads to the trailer while it stands unhitched, and to the target once it is
    // hitched or when there is no trailer.
    if (trailer && !trailer->is_hitched()) return trailer->get_world_placement().position;
    return get_target_position();
}

float cargo_mission_ctrl_u::get_cargo_damage()
{
    mission_trailer_link_t* trailer = get_trailer();
    return trailer ? trailer->get_damage() : 0.0f;
}

bool cargo_mission_ctrl_u::is_at_target()
{
    mission_trailer_link_t* trailer = get_trailer();
    // The address of backing_bonus is passed along, so this test can write to the mission as well
    // as answer.
    return trailer && mission_trailer_delivered(*trailer, target_place, &backing_bonus);
}

void cargo_mission_ctrl_u::set_final_chat(bool is_success)
{
    unit_base_t* chat = quest ? (is_success ? quest->success_chat : quest->fail_chat) : nullptr;
    // The chat comes as a plain unit and the cast is not checked, so a quest's chat links must
    // hold chat_data_u units.
    mission_hold_link(&chat_override, static_cast<chat_data_u*>(chat));
}

void cargo_mission_ctrl_u::count_passed_quest()
{
    mission_truck_t* truck = get_truck();
    truck->add_quest_passed();
    truck->add_special_offer_income(money_reward);
    if (manager) {
        manager->on_quest_passed(quest);
        // Has to follow on_quest_passed, so that this quest has been dealt with before the
        // unfinished ones are counted.
        game_completed = manager->unfinished_quests.count == 0;
    }
}

void cargo_mission_ctrl_u::finish(bool is_success, bool stop_truck)
{
    // A repeated call goes to the base alone: chat, penalty and income are settled by the first
    // one.
    if (!is_end_open()) {
        base_mission_ctrl_u::finish(is_success, stop_truck);
        return;
    }
    set_final_chat(is_success);
    // The damage has to be read while the trailer exists, since release_cargo below lets it go.
    // Without a trailer penalty_fraction keeps its value.
    if (mission_trailer_link_t* trailer = get_trailer()) penalty_fraction = trailer->get_damage();
    base_mission_ctrl_u::finish(is_success, stop_truck);
    if (is_success) count_passed_quest();
    release_cargo();
}

bool cargo_double_mission_ctrl_u::is_at_target()
{
    mission_trailer_link_t* trailer = get_trailer();
    // Once the second trailer is lost the mission cannot be delivered, even with the first at the
    // target. Returning here also leaves backing_bonus untouched.
    if (trailer && trailer->is_second_lost()) return false;
    return cargo_mission_ctrl_u::is_at_target();
}

bool cargo_double_mission_ctrl_u::create_trailer(quest_data_u* played)
{
    // Takes the place of the single trailer's creation and does not call it, since that would make
    // a trailer of the other class. Both of the quest's trailer links go into one unit, so the
    // rest of the mission handles it like a single trailer.
    unit_base_t* trailer =
        mission_make_trailer(get_system(), MISSION_TRAILER_DOUBLE_CLASS, played->trailer, played->trailer_double);
    if (!trailer) return false;
    unit_base_t::release_owned(cargo_trailer);
    cargo_trailer = trailer;
    mission_place_trailer(get_trailer(), start_place, false);
    return true;
}

}  // namespace zelvo
