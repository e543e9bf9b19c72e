/*
 * Runs a quest in which the player drives a lent bus along a line of positions. start keeps the
 * truck's placement, holds the quest, copies the line, lends the bus and sets the marker. After
 * that update drives everything: count_stop asks at_stop about the current position, advances
 * current_stop and calls finish when the count is reached. get_stop_count is virtual, and the
 * model variant uses it to keep the final position out of the driving and stand a model there. The
 * base update and start can both destroy the mission, so is_alive is tested before work goes on.
 */
#include "game/management/missions/bus_mission_ctrl.h"

#include <cmath>

#include "game/engine_api.h"
#include "game/game_proc.h"
#include "game/management/game_ctrl_unit.h"
#include "game/management/mission_data_units.h"
#include "game/management/missions/mission_links.h"
#include "game/management/missions/mission_manager.h"
#include "game/management/police/police_ctrl.h"
#include "soundbase/sound_unit.h"
#include "zxcore/log/message.h"
#include "zxcore/units/unit_bank.h"

namespace zelvo {

ZX_UNIT_DEFINE_OWN_DESTROY(bus_mission_ctrl_u);
ZX_UNIT_DEFINE_OWN_DESTROY(bus_model_mission_ctrl_u);

namespace {

constexpr char MISSING_ANIMATION[] = "Missing animation for bus model_mission!";

// The quest's unit name, or "(none)".
string_dyn_t quest_name(const quest_data_u* quest)
{
    string_dyn_t name;
    if (!quest || !quest->get_name(&name)) name = "(none)";
    return name;
}

}  // namespace

bool bus_missions_register_classes(unit_bank_t& bank)
{
    return bus_mission_ctrl_u::register_class(bank) && bus_model_mission_ctrl_u::register_class(bank);
}

bus_mission_ctrl_u::~bus_mission_ctrl_u()
{
    release_all();
}

void bus_mission_ctrl_u::destroy()
{
    // The destructor calls release_all again after a destroy, so every step in it must bear being
    // run twice.
    release_all();
    _destroy_attributes(unit_descriptor);
    unit_parent_t::destroy();
}

void bus_mission_ctrl_u::release_all()
{
    lent_truck.give_back(get_truck());
    stops.clear();
    stop_marker.release();
    mission_hold_link(&quest, static_cast<quest_data_u*>(nullptr));
}

void bus_mission_ctrl_u::start(quest_data_u* played, const array_t<vec3_t>& line, const quat_t& start_rotation,
                               const quat_t& end)
{
    mission_truck_t* truck = get_truck();
    // Read before lend below: afterwards the player's vehicle is the bus at the first stop, and a
    // retry would get that place instead of the truck's own.
    if (truck && truck->has_vehicle()) start_placement = truck->get_vehicle_placement();
    end_rotation = end;
    mission_hold_link(&quest, played);
    stops.clear();
    for (const vec3_t& stop : line) stops.append(stop);
    current_stop = 0;
    // The count is virtual, so a model line with a single position also ends here: 1 entry gives a
    // count of 0. The test must stay ahead of the code below, which reads quest and stops[0]
    // unchecked.
    if (!quest || get_stop_count() == 0) {
        // The bus would be put at a stop that does not exist: nothing starts.
        error("[mission] The bus quest '%s' has no stop to drive to: the mission ends.", quest_name(quest).c_str());
        destroy_self();
        return;
    }
    start_sound();
    truck_damage_limit = quest->truck_damage_limit;
    cargo_damage_limit = quest->trailer_damage_limit;
    start_quest_time(*quest);
    if (game_ctrl_u* game = police_world())
        if (police_ctrl_u* police = game->get_police()) police->destroy_car();
    money_reward = quest->money_reward;
    points_reward = quest->points_reward;
    must_stop = quest->must_stop;
    if (quest->vehicle && quest->vehicle->is_alive() && truck)
        lent_truck.lend(truck, quest->vehicle, placement_t(stops[0], start_rotation));
    stop_marker.create(MISSION_GENERIC_MARKER, MISSION_GENERIC_MARKER_ANIM);
    stop_marker.place(placement_t(stops[current_stop], quat_t()));
}

void bus_mission_ctrl_u::start_bus(quest_data_u* played, const vec3_t* line, unsigned stop_count,
                                   const quat_t& start_rotation, const quat_t& end_rotation)
{
    array_dyn_t<vec3_t> copied;
    copied.reserve(stop_count);
    for (unsigned i = 0; i < stop_count; ++i) copied.append(line[i]);
    start(played, copied, start_rotation, end_rotation);
}

void bus_mission_ctrl_u::start_sound()
{
    // Needs quest to be set. Without a sound name or a sound function the mission simply runs
    // without sound.
    if (quest->quest_sound.is_empty() || !engine_api_table._snd_create) return;
    sound_u* sound = engine_api_table._snd_create(string(quest->quest_sound.c_str()), BUS_SOUND_FLAGS,
                                                  MISSION_SOUND_TAG);
    if (!sound) return;
    // The old sound is let go only once the new one exists, so a failed creation leaves
    // quest_sound as it was.
    unit_base_t::release_owned(quest_sound);
    quest_sound = sound;
    sound->play();
}

void bus_mission_ctrl_u::update()
{
    base_mission_ctrl_u::update();
    if (!is_alive()) return;  // the mission ended and destroyed itself
    flash_lamps();
    stop_marker.update(game_frame_seconds());
    count_stop();
}

void bus_mission_ctrl_u::flash_lamps()
{
    mission_truck_t* truck = get_truck();
    if (!truck || !truck->has_vehicle()) return;
    // The remainder keeps the phase below 0.2 s however long the frame was: 0.19 + 0.03 = 0.22
    // becomes 0.02, which lights the first lamp again, and 0.45 becomes 0.05. A phase of exactly
    // 0.1 still belongs to the first lamp.
    blink_time = std::fmod(blink_time + game_frame_seconds(), 2.0f * BUS_BLINK_SECONDS);
    if (blink_time > BUS_BLINK_SECONDS) {
        truck->set_vehicle_light_flags(BUS_LAMP_SECOND);
        truck->clear_vehicle_light_flags(BUS_LAMP_FIRST);
    } else {
        truck->clear_vehicle_light_flags(BUS_LAMP_SECOND);
        truck->set_vehicle_light_flags(BUS_LAMP_FIRST);
    }
}

void bus_mission_ctrl_u::count_stop()
{
    // At most one stop is counted per frame, even when two lie within reach of each other. With
    // three stops current_stop goes 0, 1, 2, and reaching the third makes it 3, which ends the
    // mission. It then stays at the count, where at_stop is false.
    if (!at_stop()) return;
    ++current_stop;
    if (current_stop == get_stop_count()) {
        finish(true, true);
        return;
    }
    stop_marker.place(placement_t(stops[current_stop], quat_t()));
}

bool bus_mission_ctrl_u::at_stop() const
{
    mission_truck_t* truck = get_truck();
    // The range test guards the stops[current_stop] below, since current_stop equals the count
    // once the line is done.
    if (current_stop >= get_stop_count() || !truck || !truck->has_vehicle()) return false;
    if (must_stop && truck->get_vehicle_speed_kmh() > BUS_STOP_SPEED_KMH) return false;
    const vec3_t d = truck->get_vehicle_placement().position - stops[current_stop];
    // Squares are compared, which saves the root. An offset of (3, 0, 4) gives 25 and still
    // counts; (3, 2, 4) gives 29 and does not, because height matters too.
    return d.x * d.x + d.y * d.y + d.z * d.z <= BUS_STOP_DISTANCE * BUS_STOP_DISTANCE;
}

void bus_mission_ctrl_u::render()
{
    stop_marker.render(true);
}

vec3_t bus_mission_ctrl_u::get_subject_position()
{
    mission_truck_t* truck = get_truck();
    return truck && truck->has_vehicle() ? truck->get_vehicle_placement().position : vec3_t(0, 0, 0);
}

quat_t bus_mission_ctrl_u::get_subject_orientation()
{
    mission_truck_t* truck = get_truck();
    return truck && truck->has_vehicle() ? truck->get_vehicle_placement().rotation : quat_t::zero;
}

vec3_t bus_mission_ctrl_u::get_target_position()
{
    // On a model line this never returns the model's own position, because the count leaves it
    // out.
    return current_stop < get_stop_count() ? stops[current_stop] : vec3_t(0, 0, 0);
}

void bus_mission_ctrl_u::finish(bool is_success, bool stop_truck)
{
    // Once the end has begun only the base handles the call, so the quest and its income cannot be
    // counted a second time.
    if (!is_end_open()) {
        base_mission_ctrl_u::finish(is_success, stop_truck);
        return;
    }
    // The chat is chosen before the base finish runs, so chat_override is already in place when
    // the end begins. Without a quest it is set to null.
    unit_base_t* chat = quest ? (is_success ? quest->success_chat : quest->fail_chat) : nullptr;
    mission_hold_link(&chat_override, static_cast<chat_data_u*>(chat));
    base_mission_ctrl_u::finish(is_success, stop_truck);
    mission_truck_t* truck = get_truck();
    if (!is_success || !truck) return;
    truck->add_quest_passed();
    truck->add_special_offer_income(money_reward);
    if (manager) {
        manager->on_quest_passed(quest);
        // Read after on_quest_passed has dealt with this quest; the game is complete when no
        // unfinished quest is left.
        game_completed = manager->unfinished_quests.count == 0;
    }
}

bus_model_mission_ctrl_u::~bus_model_mission_ctrl_u()
{
    special_model.release();
}

void bus_model_mission_ctrl_u::destroy()
{
    special_model.release();
    _destroy_attributes(unit_descriptor);
    unit_parent_t::destroy();
}

void bus_model_mission_ctrl_u::start(quest_data_u* played, const array_t<vec3_t>& line,
                                     const quat_t& start_rotation, const quat_t& end)
{
    bus_mission_ctrl_u::start(played, line, start_rotation, end);
    // The bus start destroys the mission when there is nothing to drive, so a dead mission must
    // not go on to create the model.
    if (!is_alive() || !quest || !quest->special_model) return;
    if (!quest->special_model_anim) {
        error("%s", MISSING_ANIMATION);
        return;
    }
    special_model.create_special(quest->special_model.get(), quest->special_model_anim.get());
    // The count is one less than the positions, so it is also the index of the last one: 4
    // positions give 3 stops to drive to and the model at stops[3]. A count of 0 has already ended
    // the mission in the bus start.
    special_model.place(placement_t(stops[get_stop_count()], end_rotation));
}

void bus_model_mission_ctrl_u::update()
{
    bus_mission_ctrl_u::update();
    if (!is_alive()) return;
    special_model.update(game_frame_seconds());
}

void bus_model_mission_ctrl_u::render()
{
    bus_mission_ctrl_u::render();
    special_model.render(true);
}

}  // namespace zelvo
