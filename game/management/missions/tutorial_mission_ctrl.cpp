/*
 * Runs the tutorial as a small state machine: each frame adds to step_time, and once the wait is
 * over run_step shows the step's hint and checks the truck for the action asked. A passed check
 * goes through advance, which praises the player and restarts the clock for the next step.
 * place_index moves along the given places beside the step and picks the target for the markers,
 * the trailer and the arrival check. The last step has no check in run_step; the delivery is
 * judged by is_at_target, and finish then records the quest as passed.
 */
#include "game/management/missions/tutorial_mission_ctrl.h"

#include "game/engine_api.h"
#include "game/game_proc.h"
#include "game/management/mission_data_units.h"
#include "game/management/missions/cargo_mission_ctrl.h"
#include "game/management/missions/mission_links.h"
#include "game/management/missions/mission_manager.h"
#include "game/management/missions/mission_trailer.h"
#include "zxcore/log/message.h"
#include "zxshared/host_api/inp_record.h"

namespace zelvo {

ZX_UNIT_DEFINE_OWN_DESTROY(tutorial_mission_ctrl_u);

namespace {

constexpr char SECRETARY_AVATAR[] = "secretary";
constexpr char PRAISE[] = "@@tut_great@@";

// The texts of each step's hint: the first, the impulse whose key comes between (0 for a
// hint without a key), the second, and how long the HUD shows it.
struct step_hint_t {
    const char* first;
    unsigned impulse;
    const char* second;
    float seconds;
};
// run_step indexes this table with the step number, so the rows must stay in the order of the step
// values, with one row per step.
const step_hint_t step_hints[] = {
    {"@@tut_start1@@", TUTORIAL_IMPULSE_ENGINE, "@@tut_start2@@", 8.0f},
    {"@@tut_start1@@", TUTORIAL_IMPULSE_PARKING_BRAKE, "@@tut_park1@@", 4.0f},
    {"@@tut_move@@", 0, nullptr, 4.0f},
    {"@@tut_back@@", 0, nullptr, 4.0f},
    {"@@tut_connect@@", TUTORIAL_IMPULSE_ATTACH, "@@tut_connect2@@", 4.0f},
    {"@@tut_deliver@@", TUTORIAL_IMPULSE_ATTACH, "@@tut_deliver2@@", 8.0f},
};

// The name of the first trigger bound to the impulse of code, or null.
const char* bound_key_name(unsigned code)
{
    // The host may leave either function unset; that is treated like a key that is not bound.
    if (!engine_api_table._inp_get_impulse_code || !engine_api_table._inp_search_trigger_impulse) return nullptr;
    inp_impulse_t* impulse = engine_api_table._inp_get_impulse_code(code);
    if (!impulse) return nullptr;
    const inp_trigger_t* trigger = engine_api_table._inp_search_trigger_impulse(impulse, nullptr);
    return trigger ? trigger->name : nullptr;
}

}  // namespace

tutorial_mission_ctrl_u::~tutorial_mission_ctrl_u()
{
    release_all();
}

void tutorial_mission_ctrl_u::destroy()
{
    release_all();
    _destroy_attributes(unit_descriptor);
    unit_parent_t::destroy();
}

void tutorial_mission_ctrl_u::release_all()
{
    // Each link is cleared before its unit is released, so code reached during the release cannot
    // find the old pointer. It also makes a second call harmless, which is needed because both
    // destroy and the destructor come here. The quest is a shared reference, while the trailer is
    // owned.
    quest_data_u* held = quest;
    quest = nullptr;
    unit_base_t::release_link(held);
    unit_base_t* trailer = tutorial_trailer;
    tutorial_trailer = nullptr;
    unit_base_t::release_owned(trailer);
    drive_marker.release();
    deliver_marker.release();
    places.clear();
}

mission_trailer_link_t* tutorial_mission_ctrl_u::get_trailer() const
{
    return mission_live_trailer(tutorial_trailer);
}

const placement_t* tutorial_mission_ctrl_u::current_place() const
{
    // An index past the last place gives null, and callers take that as having no target.
    return place_index < places.count ? &places[place_index] : nullptr;
}

void tutorial_mission_ctrl_u::start(quest_data_u* played, const placement_t* given, unsigned count)
{
    mission_truck_t* truck = get_truck();
    if (truck && truck->has_vehicle()) start_placement = truck->get_vehicle_placement();
    // The new quest is referenced before the old one is released; if both are the same, the other
    // order could drop its last reference.
    if (played) played->add_ref();
    unit_base_t::release_link(quest);
    quest = played;
    if (count < TUTORIAL_PLACE_COUNT || !given) {
        string_dyn_t name;
        if (!quest || !quest->get_name(&name)) name = "(nameless)";
        error("[mission] The tutorial quest '%s' gives %u places; it needs %u.", name.c_str(), given ? count : 0u,
              TUTORIAL_PLACE_COUNT);
        // The mission is gone after this call, so nothing may touch its members; hence the
        // immediate return.
        destroy_self();
        return;
    }
    for (unsigned i = 0; i < count; ++i) places.append(given[i]);
    drive_marker.create(MISSION_GENERIC_MARKER, MISSION_GENERIC_MARKER_ANIM);
    deliver_marker.create(MISSION_UNLOAD_MARKER, MISSION_UNLOAD_MARKER_ANIM);
    // The drive marker starts at the first place. The delivery marker gets its place when the
    // trailer has been hitched.
    drive_marker.place(places[place_index]);
}

void tutorial_mission_ctrl_u::update()
{
    base_mission_ctrl_u::update();
    if (!is_alive()) return;  // the mission ended and destroyed itself
    const float seconds = game_frame_seconds();
    drive_marker.update(seconds);
    deliver_marker.update(seconds);
    if (mission_trailer_link_t* trailer = get_trailer()) trailer->update_trailer();
    // The time is added after the markers and the trailer have been updated, so those keep moving
    // during the wait, when the step itself does nothing.
    step_time += seconds;
    if (step_time < TUTORIAL_STEP_WAIT) return;
    run_step();
}

bool tutorial_mission_ctrl_u::compose_key_hint(string_dyn_t* out, const char* first, unsigned impulse,
                                               const char* second) const
{
    const char* key = bound_key_name(impulse);
    // On failure out is left untouched and the caller must not show it. With the engine key bound
    // to e, the result is the first text, then e in green between quotes, then the second text.
    if (!key) return false;
    *out = first;
    *out += " \"<color value=FF00FF00>";
    *out += key;
    *out += "<color value=FFffFFff>\" ";
    *out += second;
    return true;
}

bool tutorial_mission_ctrl_u::is_near_place() const
{
    mission_truck_t* truck = get_truck();
    const placement_t* place = current_place();
    if (!truck || !truck->has_vehicle() || !place) return false;
    const vec3_t d = truck->get_vehicle_placement().position - place->position;
    const float limit = TUTORIAL_PLACE_DISTANCE * TUTORIAL_PLACE_DISTANCE;
    // Squares are compared, which saves the root. Height counts here, unlike in is_at_target, and
    // a truck exactly at the limit is not near.
    return d.x * d.x + d.y * d.y + d.z * d.z < limit;
}

void tutorial_mission_ctrl_u::advance(uint32_t next)
{
    mission_truck_t* truck = get_truck();
    // Without a HUD the praise is dropped but the step still moves on.
    if (truck && truck->has_hud()) truck->show_hud_message(string(PRAISE), TUTORIAL_PRAISE_SECONDS);
    step = next;
    step_time = 0.0f;
}

void tutorial_mission_ctrl_u::run_step()
{
    // This keeps a step beyond the table from reading past its end.
    if (step >= sizeof step_hints / sizeof step_hints[0]) return;
    mission_truck_t* truck = get_truck();
    if (!truck) return;
    // The hint second: a hint whose key is not bound is left out, and so is the check.
    if (step_time < TUTORIAL_HINT_END && truck->has_hud()) {
        const step_hint_t& hint = step_hints[step];
        string_dyn_t text;
        if (hint.impulse == 0) {
            text = hint.first;
        } else if (!compose_key_hint(&text, hint.first, hint.impulse, hint.second)) {
            // Leaving here skips the check too, until the hint second has passed; from then on the
            // step can be completed without its hint.
            return;
        }
        // The message is sent again on each frame of the hint second, so its display time counts
        // from the last of them.
        truck->show_hud_message(text, hint.seconds);
    }
    switch (step) {
    case TUTORIAL_ENGINE:
        if (truck->is_engine_running()) advance(TUTORIAL_PARKING_BRAKE);
        break;
    case TUTORIAL_PARKING_BRAKE:
        if (!truck->is_parking_brake_engaged()) advance(TUTORIAL_DRIVE);
        break;
    case TUTORIAL_DRIVE:
        if (!is_near_place()) break;
        // The index moves first, so that current_place already means the next place when the
        // marker is put there.
        ++place_index;
        if (const placement_t* place = current_place()) drive_marker.place(*place);
        advance(TUTORIAL_REVERSE);
        break;
    case TUTORIAL_REVERSE:
        // Gear -1 is reverse. Being at the place in a forward gear is not enough.
        if (truck->get_gear() != -1 || !is_near_place()) break;
        // The index is raised twice around create_trailer: from 1 to 2 so that the trailer stands
        // at the third place, then to 3 so that the fourth is the target of the delivery.
        ++place_index;
        create_trailer();
        advance(TUTORIAL_HITCH);
        ++place_index;
        break;
    case TUTORIAL_HITCH:
        if (!truck->has_trailer()) break;
        advance(TUTORIAL_DELIVER);
        if (const placement_t* place = current_place()) deliver_marker.place(*place);
        break;
    default:
        // The delivery ends through is_at_target when the player unhitches.
        break;
    }
}

void tutorial_mission_ctrl_u::create_trailer()
{
    const placement_t* place = current_place();
    if (!place || !quest) return;
    // The new trailer is made before the old one is released, so a failure here leaves the mission
    // as it was.
    unit_base_t* trailer = mission_make_trailer(get_system(), MISSION_TRAILER_CLASS, quest->trailer, nullptr);
    if (!trailer) return;
    unit_base_t::release_owned(tutorial_trailer);
    tutorial_trailer = trailer;
    // get_trailer works from tutorial_trailer, so the link has to be stored before this call.
    mission_place_trailer(get_trailer(), *place, true);
}

void tutorial_mission_ctrl_u::render()
{
    // The hitching step draws neither marker, as the trailer itself is what the player must find.
    if (step == TUTORIAL_DRIVE || step == TUTORIAL_REVERSE) drive_marker.render(false);
    if (step == TUTORIAL_DELIVER) deliver_marker.render(false);
    if (mission_trailer_link_t* trailer = get_trailer()) trailer->render_trailer(true);
}

void tutorial_mission_ctrl_u::render_extra()
{
    if (mission_trailer_link_t* trailer = get_trailer()) trailer->render_trailer_extra();
}

vec3_t tutorial_mission_ctrl_u::get_subject_position()
{
    const placement_t* place = current_place();
    // The position is that of the current place, not of the truck, and the origin once no place is
    // left; the orientation below comes from the truck.
    return place ? place->position : vec3_t(0, 0, 0);
}

quat_t tutorial_mission_ctrl_u::get_subject_orientation()
{
    mission_truck_t* truck = get_truck();
    return truck && truck->has_vehicle() ? truck->get_vehicle_placement().rotation : quat_t::zero;
}

bool tutorial_mission_ctrl_u::is_at_target()
{
    mission_trailer_link_t* trailer = get_trailer();
    const placement_t* place = current_place();
    if (!trailer || !place) return false;
    const float limit = MISSION_ARRIVAL_DISTANCE * MISSION_ARRIVAL_DISTANCE;
    // The trailer's axle is measured, not the truck, and only horizontally.
    return mission_horizontal_distance2(trailer->get_axle_placement().position, place->position) < limit;
}

void tutorial_mission_ctrl_u::finish(bool is_success, bool stop_truck)
{
    // Once the end is closed the call goes straight to the base, so the chat is not replaced and
    // the quest is not counted twice.
    if (!is_end_open()) {
        base_mission_ctrl_u::finish(is_success, stop_truck);
        return;
    }
    unit_base_t* chat = quest ? (is_success ? quest->success_chat : quest->fail_chat) : nullptr;
    // The chat is referenced before the old override is released, because the two may be the same
    // unit.
    if (chat) chat->add_ref();
    unit_base_t::release_link(chat_override);
    chat_override = static_cast<chat_data_u*>(chat);
    // Avatar and chat are set before the base finish, since the final point it makes takes both
    // from the mission.
    avatar = SECRETARY_AVATAR;
    base_mission_ctrl_u::finish(is_success, stop_truck);
    if (!is_success) return;
    get_truck()->add_quest_passed();
    // The quest leaves the unfinished ones on success; a failed tutorial has returned above and
    // can be played again.
    if (manager) manager->on_quest_passed(quest);
}

}  // namespace zelvo
