// The base mission controller: the part every running quest shares.
//
// A mission is the quest the player works on now. The base carries its time limit and the
// countdown on the HUD, the damage limits of truck and cargo, the reward in money and
// points, and the mission's end: the quest's final conversation with the amount paid and
// the penalty, the secretary's summary of what the new points unlock, the retry question
// after a failure and the message that the game is completed after the last quest. Its
// slots tell the intro camera, the HUD map and the player's truck where the mission's
// subject and target are; the bus, cargo, special cargo, generic and tutorial missions
// fill them and add their own start.
//
// States of the end: 0 in progress; finish moves to 1 (the quest's final chat is shown),
// or straight to 2 after a failure that skips it; 1 waits for that chat, then shows the
// summary and moves to 2; 2 waits for the summary, then asks whether to retry (after a
// failure) or gives the backing bonus and the completion message, and the mission
// destroys itself.
#pragma once

#include "zxcore/math/placement.h"
#include "zxcore/strings/mstring.h"
#include "zxcore/units/unit_declare.h"

// The sound base library's class, visible beyond the module.
namespace zelvo {
class sound_u;
}  // namespace zelvo

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class chat_data_u;
class kdop_item_u;
class mission_manager_u;
class mission_truck_t;
class quest_data_u;
class quest_point_link_t;

// The quests whose conversations close a mission.
inline constexpr char MISSION_FINAL_QUEST[] = "quest.generic.final";
inline constexpr char MISSION_SECRETARY_QUEST[] = "quest.secretary.final";
// The sounds of a failure and of the backing bonus, played once with the game's tag.
inline constexpr char MISSION_FAIL_SOUND[] = "/sound/ui/uaa.ogg";
inline constexpr char MISSION_BONUS_SOUND[] = "/sound/ui/aplaus.ogg";
inline constexpr int MISSION_SOUND_TAG = 10;
// How long the HUD shows the bonus and the completion message, seconds.
inline constexpr float MISSION_BONUS_SECONDS = 5.0f;
inline constexpr float MISSION_COMPLETED_SECONDS = 10.0f;

// The end states.
enum mission_state_t : int32_t {
    MISSION_IN_PROGRESS = 0,
    MISSION_FINAL_CHAT = 1,  // the quest's final chat is shown
    MISSION_SUMMARY = 2,     // the secretary's summary is shown
};

// Unit class "base_mission_ctrl", no attributes: a running mission is never saved. Created
// by a quest or mission point in the default unit system and handed to the mission
// manager, which owns it (mission_manager_u::set_current_mission); it ends by destroying
// itself through the manager. Not registered: only its derived classes are.
class base_mission_ctrl_u : public unit_t {
    ZX_UNIT(base_mission_ctrl_u, unit_t);

    // Releases what clear did not.
    ~base_mission_ctrl_u() override;

    // Slot 11, once a frame from the mission manager: the end's states, the retry
    // question, then the countdown and the damage checks.
    virtual void update();
    // Slots 12-14: nothing here. A decal receiver is a segment or a model that the
    // mission's decals must no longer draw on.
    virtual void render() {}
    virtual void render_extra() {}
    virtual void remove_decal_receiver(const void* /*receiver*/) {}
    // Slots 15-18: for the derived class to fill; here each reports "Pure method called!"
    // through the core's abort report and answers the zero vector or the identity.
    virtual vec3_t get_subject_position();
    virtual vec3_t get_target_position();
    virtual quat_t get_subject_orientation();
    virtual quat_t get_target_orientation();
    // Slot 19: get_target_position.
    virtual vec3_t get_marker_position() { return get_target_position(); }
    // Slot 20: ends the mission (a derived finish sets chat_override and its own fields
    // first, then calls this). stop_truck engages the parking brake; nothing more happens
    // once the end has begun (state not 0 or the retry question open) or without the
    // player's truck. A failure plays MISSION_FAIL_SOUND and, with skip_final_on_failure,
    // goes straight to state 2. Otherwise state 1: the quest MISSION_FINAL_QUEST opens its
    // final chat on a new quest point (chat_override, else one of its initial chats) with
    // the amounts paid and withheld, and a success pays money_reward x (1 -
    // penalty_fraction), whether or not that chat could be shown.
    virtual void finish(bool is_success, bool stop_truck);
    // Slot 21: false.
    virtual bool is_at_target() { return false; }
    // Slot 22: 0.
    virtual float get_cargo_damage() { return 0.0f; }

    // Takes seconds off time_left, never below 0.
    void reduce_time(float seconds);
    // Releases quest_sound, hides the HUD's mission time, releases final_point and
    // chat_override. Run by destroy.
    void clear();

    // The manager that owns the mission; set by mission_manager_u::set_current_mission.
    mission_manager_u* manager = nullptr;

    bool running = false;          // the clock and the checks run (set after the intro)
    string_dyn_t description;      // one line on the job (generic jobs)
    bool timed = false;            // the mission has a time limit
    float time_left = 0.0f;        // seconds, counted down while running
    float money_reward = 0.0f;     // paid on success
    float penalty_fraction = 0.0f; // 0..1: the share of the reward withheld
    float points_reward = 0.0f;    // added at the end unless the mission failed
    float truck_damage_limit = 2.0f;  // fails above it
    float cargo_damage_limit = 2.0f;  // fails when get_cargo_damage is above it
    bool retry_pending = false;    // the retry question is on screen
    placement_t start_placement;   // where the truck stood at the start; a retry goes back
    bool backing_bonus = false;    // the trailer was delivered in line with the target
    int32_t state = MISSION_IN_PROGRESS;
    kdop_item_u* final_point = nullptr;  // owned quest point of the closing conversation
    string_dyn_t avatar = "quest";       // the face of the final chat
    chat_data_u* chat_override = nullptr;  // counted: the chat the final conversation opens with
    bool failed = false;           // the mission ended without success
    bool skip_final_on_failure = false;  // after a failure go straight to the retry question
    sound_u* quest_sound = nullptr;  // owned: the sound started with the mission
    bool game_completed = false;   // the last unfinished quest was passed

protected:
    // The player's truck through the manager, or null.
    mission_truck_t* get_truck() const;
    // Whether finish can still end the mission: state 0, no retry question, a truck. A
    // derived finish does its own part only then, so that a second finish in the same end
    // (damage and time in one frame, an unhitch after a failure) pays and counts nothing.
    bool is_end_open() const;
    // Destroys the manager's current mission, this unit; nothing may touch it afterwards.
    void destroy_self();
    // The mission becomes timed with seconds left, shown on the HUD.
    void start_clock(float seconds);
    // The quest's clock: timed (start_clock) when its time_limit is above 0; its
    // game_time, unless QUEST_KEEP_CLOCK, becomes the environment's hour and the fog is
    // reset.
    void start_quest_time(const quest_data_u& quest);

private:
    // The states 1 and 2 of update; retry question; the two checks.
    void update_end();
    void update_retry();
    void count_down();
    void check_damage();
    // The final chat of finish (step 4 on): false when it could not be shown.
    bool open_final_chat();
    // The secretary's summary into a new final point.
    void open_summary();
    // A new quest point as final_point (the previous one destroyed); its link, or null.
    quest_point_link_t* make_final_point();
    void release_final_point();
};


}  // namespace zelvo

#pragma GCC visibility pop
