/*
 * Runs the shared life of a mission from its clock to its own destruction. Each update does one of
 * three things: it advances the closing conversations, waits for the retry answer, or counts down
 * the time and compares damage with the limits. The last of these calls finish, which changes
 * state, and later updates carry the mission through the final chat, the summary and then the
 * retry question or the bonus. The truck is looked up through the manager whenever it is needed
 * and may be missing.
 */
#include "game/management/missions/base_mission_ctrl.h"

#include "game/engine_api.h"
#include "game/game_proc.h"
#include "game/management/base_ctrl_unit.h"
#include "game/management/mission_data_units.h"
#include "game/management/missions/mission_links.h"
#include "game/management/missions/mission_manager.h"
#include "game/management/missions/mission_rewards.h"
#include "game/ui/ui_msgbox_box.h"
#include "game/world/items/item_factory.h"
#include "game/world/environment/environment.h"
#include "game/world/items/kdop_item.h"
#include "soundbase/sound_unit.h"
#include "zxcore/log/message.h"
#include "zxshared/ui/ui_state.h"

namespace zelvo {

ZX_UNIT_DEFINE_OWN_DESTROY(base_mission_ctrl_u);

namespace {

constexpr char SECRETARY_AVATAR[] = "secretary";

// Plays a user-interface sound once with the game's tag.
void play_once(const char* path)
{
    if (!engine_api_table._snd_create_oneshot) return;
    sound_u* sound = engine_api_table._snd_create_oneshot(string(path), 0, MISSION_SOUND_TAG);
    if (sound) sound->play();
}

}  // namespace

// After destroy has run, this second clear finds the pointers already null; it matters for a
// mission deleted without destroy.
base_mission_ctrl_u::~base_mission_ctrl_u()
{
    clear();
}

// The mission's own references go first, while its fields are still intact, then the attributes,
// then the parent's part.
void base_mission_ctrl_u::destroy()
{
    clear();
    _destroy_attributes(unit_descriptor);
    unit_parent_t::destroy();
}

void base_mission_ctrl_u::clear()
{
    // Each pointer is taken out of its field before the release, so code reached from the release
    // cannot find the old object through the mission.
    sound_u* sound = quest_sound;
    quest_sound = nullptr;
    unit_base_t::release_owned(sound);
    // This reads manager, so the manager must still exist when a mission is cleared, or the field
    // must be null.
    if (mission_truck_t* truck = get_truck(); truck && truck->has_hud()) truck->show_mission_time(false);
    release_final_point();
    chat_data_u* chat = chat_override;
    chat_override = nullptr;
    unit_base_t::release_link(chat);
}

mission_truck_t* base_mission_ctrl_u::get_truck() const
{
    return manager ? manager->truck : nullptr;
}

bool base_mission_ctrl_u::is_end_open() const
{
    return state == MISSION_IN_PROGRESS && !retry_pending && get_truck();
}

void base_mission_ctrl_u::destroy_self()
{
    // The manager destroys the mission it holds as current. A mission that has no manager, or is
    // not the current one, destroys itself directly.
    if (manager && manager->current_mission == this) {
        manager->destroy_current_mission();
    } else {
        destroy();
    }
}

void base_mission_ctrl_u::start_clock(float seconds)
{
    timed = true;
    time_left = seconds;
    if (mission_truck_t* truck = get_truck(); truck && truck->has_hud()) truck->show_mission_time(true);
}

void base_mission_ctrl_u::start_quest_time(const quest_data_u& quest)
{
    if (quest.time_limit > 0.0f) start_clock(quest.time_limit);
    // The time limit is handled before this return, so a quest can be timed and still leave the
    // clock alone. The marker is the largest 32-bit value because hour 0 is a usable setting.
    if (quest.game_time == QUEST_KEEP_CLOCK) return;
    if (environment_u* environment = current_environment()) {
        environment->set_time_hours(quest.game_time);
        environment->reset_fog();
    }
}

vec3_t base_mission_ctrl_u::get_subject_position()
{
    v_abort_fail("Pure method called!", __FILE__, __LINE__, "get_subject_position");
    return vec3_t(0, 0, 0);
}

// The default get_marker_position also ends up here, so a derived class that fills this slot
// covers both.
vec3_t base_mission_ctrl_u::get_target_position()
{
    v_abort_fail("Pure method called!", __FILE__, __LINE__, "get_target_position");
    return vec3_t(0, 0, 0);
}

quat_t base_mission_ctrl_u::get_subject_orientation()
{
    v_abort_fail("Pure method called!", __FILE__, __LINE__, "get_subject_orientation");
    return quat_t::zero;
}

quat_t base_mission_ctrl_u::get_target_orientation()
{
    v_abort_fail("Pure method called!", __FILE__, __LINE__, "get_target_orientation");
    return quat_t::zero;
}

void base_mission_ctrl_u::reduce_time(float seconds)
{
    time_left -= seconds;
    // Exactly 0 does not fail the mission, since count_down tests for below 0: with 3 s left,
    // taking off 5 gives 0, and the next running frame ends it.
    if (time_left < 0.0f) time_left = 0.0f;
}

void base_mission_ctrl_u::release_final_point()
{
    kdop_item_u* point = final_point;
    final_point = nullptr;
    unit_base_t::release_owned(point);
}

quest_point_link_t* base_mission_ctrl_u::make_final_point()
{
    // Dropping the old point first keeps a single closing conversation alive, and leaves
    // final_point null if the creation fails.
    release_final_point();
    base_ctrl_u* world = mission_world();
    kdop_item_u* item = world ? world->create_item(ITEM_TYPE_QUEST_POINT) : item_create(ITEM_TYPE_QUEST_POINT);
    if (!item) return nullptr;
    item->add_ref();
    item->set_owned(true);
    // The item is stored before the cast, so even one that turns out not to be a quest point is
    // held and released later.
    final_point = item;
    return dynamic_cast<quest_point_link_t*>(item);
}

void base_mission_ctrl_u::update()
{
    // The end states are tested first, so update_end must put state back to 0 before the retry
    // question can be polled below.
    if (state != MISSION_IN_PROGRESS) {
        update_end();
        return;
    }
    if (retry_pending) {
        update_retry();
        return;
    }
    count_down();
    check_damage();
}

void base_mission_ctrl_u::update_end()
{
    quest_point_link_t* point = dynamic_cast<quest_point_link_t*>(final_point);
    // Without a final point there is nothing to wait for, and the end moves on in the same frame.
    // That is how a failure that skips the final chat reaches the retry question.
    if (point && point->is_chat_open()) return;
    release_final_point();
    if (state == MISSION_FINAL_CHAT) {
        open_summary();
        state = MISSION_SUMMARY;
        return;
    }
    // From here on retry_pending alone blocks finish and the checks; on the success path the
    // mission is destroyed before this function returns.
    state = MISSION_IN_PROGRESS;
    if (failed) {
        // Yes and no, yes taking the focus.
        mission_message_box_show(string(" "), string("@@ui_want_retry@@"), UI_MSGBOX_YES_NO, int(UI_MSGBOX_ANSWER_YES));
        retry_pending = true;
        return;
    }
    mission_truck_t* truck = get_truck();
    if (backing_bonus) {
        if (truck && truck->has_hud()) truck->show_hud_message(string("@@ui_great_backing_bonus@@"), MISSION_BONUS_SECONDS);
        if (truck) truck->add_points(1.0f);
        play_once(MISSION_BONUS_SOUND);
    }
    if (game_completed && truck && truck->has_hud())
        truck->show_hud_message(string("@@ui_game_completed@@"), MISSION_COMPLETED_SECONDS);
    destroy_self();
}

void base_mission_ctrl_u::update_retry()
{
    // The result doubles as a status: while its open bit is set there is no answer yet, and the
    // question is polled again next frame.
    const uint32_t result = mission_message_box_result();
    if (result & UI_MSGBOX_OPEN) return;
    retry_pending = false;
    ui_pshow(-1);
    if (result == UI_MSGBOX_ANSWER_YES) {
        mission_truck_t* truck = get_truck();
        // Yes only puts the truck back where the mission began. The mission ends with either
        // answer, so the job has to be taken again.
        if (truck && truck->has_vehicle()) truck->set_vehicle_placement(start_placement);
    }
    destroy_self();
}

void base_mission_ctrl_u::count_down()
{
    if (!timed || !running) return;
    time_left -= game_frame_seconds();
    if (time_left < 0.0f) {
        // The call stops the truck as well, and clearing running afterwards keeps the clock from
        // calling it again.
        finish(false, true);
        running = false;
    }
    if (mission_truck_t* truck = get_truck(); truck && truck->has_hud()) truck->set_mission_time(time_left);
}

void base_mission_ctrl_u::check_damage()
{
    mission_truck_t* truck = get_truck();
    if (truck && truck->has_vehicle() && truck->get_vehicle_damage() > truck_damage_limit) finish(false, false);
    // Both limits can be exceeded in one frame, possibly just after the time ran out. The base
    // finish ignores the later calls because state has already left 0.
    if (get_cargo_damage() > cargo_damage_limit) finish(false, false);
}

void base_mission_ctrl_u::finish(bool is_success, bool stop_truck)
{
    mission_truck_t* truck = get_truck();
    // The brake comes before the guard, so it is engaged even when the end has already begun.
    if (stop_truck && truck) truck->set_parking_brake(true);
    if (state != MISSION_IN_PROGRESS || retry_pending || !truck) return;
    if (!is_success) {
        play_once(MISSION_FAIL_SOUND);
        failed = true;
        if (skip_final_on_failure) {
            state = MISSION_SUMMARY;
            return;
        }
    }
    // The state is set before the chat is opened and whatever its result, so a chat that cannot be
    // shown does not hold up the end.
    state = MISSION_FINAL_CHAT;
    open_final_chat();
    // The reward does not hang on the conversation: it is paid whether or not the chat
    // could be shown.
    if (is_success) truck->add_money(money_reward * (1.0f - penalty_fraction));
}

bool base_mission_ctrl_u::open_final_chat()
{
    quest_point_link_t* point = make_final_point();
    quest_data_u* quest = mission_find_quest(MISSION_FINAL_QUEST);
    if (!point || !quest) return false;
    point->set_quest(quest);
    // These are the same shares that finish uses: a reward of 1000 with a penalty fraction of 0.25
    // shows 750 paid and 250 withheld.
    const float penalty = money_reward * penalty_fraction;
    point->set_amounts(money_reward - penalty, penalty);
    chat_data_u* chat = chat_override ? chat_override : mission_random_chat(quest);
    if (!chat) return false;
    point->set_chat(chat);
    point->set_avatar(avatar);
    point->set_final(true);
    point->show_chat();
    return true;
}

void base_mission_ctrl_u::open_summary()
{
    quest_point_link_t* point = make_final_point();
    quest_data_u* quest = mission_find_quest(MISSION_SECRETARY_QUEST);
    mission_truck_t* truck = get_truck();
    base_ctrl_u* world = mission_world();
    if (!point || !quest || quest->initial_chat.count == 0 || !truck) return;
    point->set_quest(quest);
    // After a failure nothing is unlocked, so the summary has no line to show.
    unsigned lines = 0;
    if (!failed && world && manager) {
        const float old_points = truck->get_points();
        // The preview counts the backing bonus although update_end adds it later. From 10 points
        // with a reward of 3 and the bonus, the lines cover 10 to 14; 3 points are added below and
        // the last one after the summary.
        const float new_points = old_points + (backing_bonus ? 1.0f : 0.0f) + points_reward;
        lines = mission_add_reward_lines(point, *world, *manager, truck->get_vehicle_model(), old_points, new_points);
    }
    if (!failed) truck->add_points(points_reward);
    point->set_chat(mission_random_chat(quest));
    point->set_avatar(string(SECRETARY_AVATAR));
    point->set_final(true);
    // With no line to show, the point is prepared but its chat is not opened.
    if (lines > 0) point->show_chat();
}

}  // namespace zelvo
