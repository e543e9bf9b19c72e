// What the missions use of the classes that other folders build.
//
// The mission manager and the mission controllers reach the player's truck, the quest and
// mission points, the intro camera and the game's message box through the small
// interfaces below, so that they stand on their own:
//   - the player's truck gives itself to the mission manager (mission_manager_u::truck)
//     for as long as the game has it, and takes itself back before it goes; the quest and
//     mission points reach it there too, through the game's mission manager
//     (game_mission_manager);
//   - the generic jobs, the cargo jobs that mission points start, are made through the
//     mission manager's job maker (mission_manager_u::job_maker), given by the job
//     missions' owner in the same way;
//   - the world items of map type 13 (quest points) derive from quest_point_link_t and
//     those of map type 5 (mission points) from mission_point_link_t;
//   - the unit class "mission_camera" derives from mission_camera_link_t;
//   - the game's message box is reached through mission_message_box_show and
//     mission_message_box_result.
// The missions find a point's or the camera's interface with a cast of the unit; a unit
// that does not have it is treated as missing. What is missing is left out: without a
// truck nothing is paid and no point is switched, without a quest point no conversation
// is shown, without an intro camera the mission's clock does not start.
#pragma once

#include <cstdint>

#include "zxcore/math/placement.h"
#include "zxcore/math/vec.h"
#include "zxcore/strings/string.h"

namespace zelvo {
class unit_base_t;
}  // namespace zelvo

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class cargo_data_u;
class chat_data_u;
class kdop_item_u;
class mission_point_item_u;
class model_desc_u;
class quest_data_u;

// The player's truck with its vehicle and its HUD, as the missions use it. Implemented by
// the player's truck; not owned by the missions.
class mission_truck_t {
public:
    // The player's points.
    virtual float get_points() const = 0;
    // Adds points by the truck's rules; the truck then asks the mission manager to update
    // the quest points.
    virtual void add_points(float amount) = 0;
    // Adds money (negative: takes it) and shows it on the HUD.
    virtual void add_money(float amount) = 0;
    // Engages (true) or releases the parking brake; the HUD's lamp follows.
    virtual void set_parking_brake(bool is_engaged) = 0;

    // Whether the truck has a vehicle now; the three below need one.
    virtual bool has_vehicle() const = 0;
    // The vehicle's accumulated damage, 0 to 1 in normal driving.
    virtual float get_vehicle_damage() const = 0;
    // Puts the vehicle at placement.
    virtual void set_vehicle_placement(const placement_t& placement) = 0;
    // The model of the vehicle driven now (its looks and parts), or null.
    virtual model_desc_u* get_vehicle_model() const = 0;
    // Where the vehicle stands in world space.
    virtual placement_t get_vehicle_placement() const = 0;
    // The vehicle stops where it is.
    virtual void stop_vehicle() = 0;

    // Whether the truck has its HUD; the six below need it.
    virtual bool has_hud() const = 0;
    // Shows text (translated by the HUD) in the message element for seconds.
    virtual void show_hud_message(const string& text, float seconds) = 0;
    // Shows or hides the mission time element, and writes seconds into it.
    virtual void show_mission_time(bool is_shown) = 0;
    virtual void set_mission_time(float seconds) = 0;
    // The hint for the action key at item (its on_activate runs on the key) / taken away
    // again when it is item's.
    virtual void show_action_hint(kdop_item_u* item) = 0;
    virtual void hide_action_hint(kdop_item_u* item) = 0;
    // Shows or hides the whole HUD.
    virtual void set_hud_visible(bool is_visible) = 0;

protected:
    ~mission_truck_t() = default;
};

// A quest point (map type 13) as the missions use it: the quest it offers, whether it
// offers it, and the conversation it shows.
class quest_point_link_t {
public:
    // The linked quest, alive or not; null when none is linked.
    virtual quest_data_u* get_quest() const = 0;
    // Links the quest (null: none).
    virtual void set_quest(quest_data_u* quest) = 0;
    // Whether the point offers its quest to the player.
    virtual void set_active(bool is_active) = 0;

    // The chat the next show_chat opens (a counted reference; null: none).
    virtual void set_chat(chat_data_u* chat) = 0;
    // The face shown in the conversation.
    virtual void set_avatar(const string& avatar) = 0;
    // A final point's conversation ends without switching to the mission camera.
    virtual void set_final(bool is_final) = 0;
    // The amounts shown by the placeholders "$REWARD_FINISH_MONEY$" and "$QUEST_REWARD$"
    // (paid) and "$REWARD_FINISH_PENALTY$" (penalty).
    virtual void set_amounts(float paid, float penalty) = 0;
    // Appends a line shown by "$NEW_CONTENT$".
    virtual void add_reward_line(const string& line) = 0;
    // Opens the chat in the mission dialog; the chat is open until the conversation ends.
    virtual void show_chat() = 0;
    virtual bool is_chat_open() const = 0;

protected:
    ~quest_point_link_t() = default;
};

// A mission point (map type 5) as the mission manager uses it.
class mission_point_link_t {
public:
    // Copies the name of the nearest city into the point.
    virtual void assign_nearest_city() = 0;

protected:
    ~mission_point_link_t() = default;
};

// A cargo job as a mission point sets it up. The units are referenced for the call only.
struct mission_job_t {
    cargo_data_u* cargo = nullptr;
    mission_point_item_u* source = nullptr;       // where the trailer is taken
    mission_point_item_u* destination = nullptr;  // where it is delivered
    float reward = 0.0f;
    float time_limit_s = 0.0f;  // 0: not timed
    bool is_overweight = false;
    const char* face = "";  // the portrait of the conversation
};

// The trailer of a started job, owned by its mission.
class mission_trailer_t {
public:
    // Width, height and length in metres.
    virtual vec3_t get_size() const = 0;
    virtual void set_placement(const placement_t& placement) = 0;
    virtual void drop_to_ground() = 0;

protected:
    ~mission_trailer_t() = default;
};

// The maker of the generic jobs, as the mission points use it through the mission
// manager. Not owned by the manager.
class mission_job_maker_t {
public:
    // A new job mission, set up with job, becomes the mission manager's current mission
    // (owned by it); false when none could be made.
    virtual bool start_job(const mission_job_t& job) = 0;
    // The current job's new trailer (owned by its mission), made from the trailer data in
    // the controller's physics scene and marked overweight when asked; null when none
    // could be made.
    virtual mission_trailer_t* create_trailer(unit_base_t* trailer_data, bool is_overweight) = 0;

protected:
    ~mission_job_maker_t() = default;
};

// The mission's intro camera, a camera unit of the class "mission_camera".
class mission_camera_link_t {
public:
    // Starts the intro of the current mission; at its end the camera calls
    // mission_manager_u::leave_mission_camera.
    virtual void start_intro() = 0;

protected:
    ~mission_camera_link_t() = default;
};

// The game's message box: show asks for a box with the caption and text, the button set
// and the answer bit of the focused button (ui/ui_msgbox_box.h), and answers false when
// the box cannot be shown; result is the box's result bits (UI_MSGBOX_OPEN while shown,
// then the answer).
typedef bool (*mission_message_box_show_fn)(const string& caption, const string& text, int buttons,
                                            int default_button);
typedef uint32_t (*mission_message_box_result_fn)();

// The game process's message box unless a test put its own in place.
extern mission_message_box_show_fn mission_message_box_show;
extern mission_message_box_result_fn mission_message_box_result;

}  // namespace zelvo

#pragma GCC visibility pop
