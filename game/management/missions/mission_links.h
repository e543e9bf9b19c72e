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
//     mission manager's job maker (mission_manager_u::job_maker), the manager's own
//     generic_jobs_t unless a test puts another in its place;
//   - the world items of map type 13 (quest points) derive from quest_point_link_t and
//     those of map type 5 (mission points) from mission_point_link_t;
//   - the bus missions that quest points start derive from bus_mission_link_t;
//   - the unit class "mission_camera" derives from mission_camera_link_t;
//   - the trailers that cargo missions make (unit classes "trailer_actor" and
//     "trailer_double_actor") derive from mission_trailer_link_t, and the player's
//     vehicles from mission_vehicle_link_t, so that a lent truck can be given back;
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

// The unit system's classes, visible beyond the module.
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
class physics_scene_t;
class quest_data_u;

// The figures of the generic jobs the player delivered, kept by the player's truck.
struct mission_job_statistics_t {
    uint32_t job_delivered = 0;
    float total_job_income = 0.0f;
    float total_company_job_income = 0.0f;
    float max_job_income = 0.0f;
    float min_job_income = 0.0f;  // 0 until the first job
};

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
    // Where the vehicle stands in world space (the identity without a vehicle).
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

    // --- what the cargo missions and the tutorial ask of the truck and its vehicle ---

    // Sets the vehicle's accumulated damage.
    virtual void set_vehicle_damage(float damage) = 0;
    // The tank's level, 0 (empty) to 1 (full), and its setter.
    virtual float get_tank() const = 0;
    virtual void set_tank(float level) = 0;
    // Whether the engine runs, the parking brake is engaged, and the gear engaged (-1
    // reverse, 0 neutral, forward gears from 1).
    virtual bool is_engine_running() const = 0;
    virtual bool is_parking_brake_engaged() const = 0;
    virtual int get_gear() const = 0;
    // Whether a trailer is hitched to the truck.
    virtual bool has_trailer() const = 0;
    // Counts one more passed quest, and adds income to the money earned by special offers.
    virtual void add_quest_passed() = 0;
    virtual void add_special_offer_income(float income) = 0;

    // Lending a truck. take_vehicle takes the vehicle unit out of the truck and hands it to
    // the caller with a counted reference (null without one); the truck then drives none
    // until replace_truck gives it a new vehicle made from the vehicle data at placement.
    // set_vehicle puts a vehicle back (the truck takes its own reference; the one driven
    // until then is destroyed); on_vehicle_changed re-links the truck to its vehicle;
    // load_interior and create_driver rebuild the cab interior and the driver.
    virtual unit_base_t* take_vehicle() = 0;
    virtual void replace_truck(unit_base_t* vehicle_data, const placement_t& placement) = 0;
    virtual void set_vehicle(unit_base_t* vehicle) = 0;
    virtual void on_vehicle_changed() = 0;
    virtual void load_interior() = 0;
    virtual void create_driver() = 0;

    // --- what the bus lines and the generic jobs ask of the truck and its vehicle ---

    // The vehicle's speed, km/h (0 without a vehicle).
    virtual float get_vehicle_speed_kmh() const = 0;
    // Sets or clears bits of the vehicle's light flag word (the lamps are the vehicle's).
    virtual void set_vehicle_light_flags(uint32_t bits) = 0;
    virtual void clear_vehicle_light_flags(uint32_t bits) = 0;
    // The player's job statistics, and their setter.
    virtual mission_job_statistics_t get_job_statistics() const = 0;
    virtual void set_job_statistics(const mission_job_statistics_t& statistics) = 0;

    // --- what the service points ask of the truck; the amounts are the truck's rules ---

    // The player's money.
    virtual float get_money() const = 0;
    // Pays (1 - tank) x 100, at most the money left, and fills the tank.
    virtual void refuel() = 0;
    // Pays damage x 3000, at most the money left, sets the damage to 0 and adds the sum to
    // the total service amount.
    virtual void pay_damage() = 0;
    // Pays 200, or all the money left when it is less.
    virtual void pay_hotel() = 0;
    // The scales' fine: 10000 when a live trailer with the overweight mark is hitched,
    // else 0.
    virtual uint32_t get_scales_fine() const = 0;
    // Pays amount and adds it to the total fine amount.
    virtual void pay_fine(uint32_t amount) = 0;

protected:
    ~mission_truck_t() = default;
};

// A vehicle unit as a lending mission uses the player's own truck while it is put aside.
class mission_vehicle_link_t {
public:
    // Moves the vehicle (its body and wheels) to position, keeping its rotation; or to
    // placement.
    virtual void set_vehicle_position(const vec3_t& position) = 0;
    virtual void set_vehicle_placement(const placement_t& placement) = 0;
    // Freeze takes the vehicle's bodies out of the simulation; unfreeze puts them back
    // awake.
    virtual void freeze() = 0;
    virtual void unfreeze() = 0;
    // Puts the wheels onto the ground below, and stops every motion.
    virtual void drop_to_ground() = 0;
    virtual void stop_motion() = 0;

protected:
    ~mission_vehicle_link_t() = default;
};

// A trailer as the cargo missions and the tutorial use it: a unit of the class
// "trailer_actor" (one trailer) or "trailer_double_actor" (a pair towed together), made
// by the mission, owned by it and destroyed at the mission's end.
class mission_trailer_link_t {
public:
    // Builds the trailer's bodies in scene from its trailer data (and, for a pair, the
    // second trailer's); false when it cannot be built.
    virtual bool setup(physics_scene_t* scene, unit_base_t* data, unit_base_t* second_data) = 0;
    // The size of the trailer's model, metres (z its length).
    virtual vec3_t get_size() const = 0;
    // The trailer's world placement (the front trailer's for a pair), and its setter.
    virtual placement_t get_world_placement() const = 0;
    virtual void set_world_placement(const placement_t& placement) = 0;
    // Puts the trailer onto the ground below.
    virtual void drop_to_ground() = 0;
    // The middle of the first two wheels in world space, with the trailer's rotation.
    virtual placement_t get_axle_placement() const = 0;
    // Whether the trailer is hitched to the player's truck.
    virtual bool is_hitched() const = 0;
    // The trailer's accumulated damage, 0 to 1, and its setter.
    virtual float get_damage() const = 0;
    virtual void set_damage(float damage) = 0;
    // A pair: whether the second trailer has come off; always false for one trailer.
    virtual bool is_second_lost() const = 0;
    // Once a frame; drawing (is_main: the main view), and the extra pass (shadows, glow).
    virtual void update_trailer() = 0;
    virtual void render_trailer(bool is_main) = 0;
    virtual void render_trailer_extra() = 0;
    // The overweight mark of the load (the scales' fine and the drag read it).
    virtual void set_overweight(bool is_overweight) = 0;
    // The trailer's decals no longer draw on receiver (a segment or a model).
    virtual void remove_decal_receiver(const void* receiver) = 0;

protected:
    ~mission_trailer_link_t() = default;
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

// The bus missions as a quest point starts them: the units of the classes
// "bus_mission_ctrl" and "bus_model_mission_ctrl" derive from it. The quest point makes
// the unit the mission manager's current mission, then calls start_bus once.
class bus_mission_link_t {
public:
    // Starts the line of quest: stop_count stops in driving order (copied), the bus placed
    // at the first with start_rotation; end_rotation is the rotation at the line's end.
    virtual void start_bus(quest_data_u* quest, const vec3_t* stops, unsigned stop_count, const quat_t& start_rotation,
                           const quat_t& end_rotation) = 0;

protected:
    ~bus_mission_link_t() = default;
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

// Holds a counted reference to unit (null: none) in *slot, releasing the one held before.
template <class T>
void mission_hold_link(T** slot, T* unit)
{
    if (unit) unit->add_ref();
    T* old = *slot;
    *slot = unit;
    T::release_link(old);
}

// The quest of the unit name while it is alive (a quest_data_u), else null.
quest_data_u* mission_find_quest(const char* name);
// One of the quest's initial chats drawn with v_rand_u, or null when it has none.
chat_data_u* mission_random_chat(const quest_data_u* quest);

// The game process's message box unless a test put its own in place.
extern mission_message_box_show_fn mission_message_box_show;
extern mission_message_box_result_fn mission_message_box_result;

}  // namespace zelvo

#pragma GCC visibility pop
