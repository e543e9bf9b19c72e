// Bus missions: a lent bus drives a line of stops.
//
// A bus quest lends the player its bus at the first stop and sends it along the stops in
// order: a marker ("/model/point/generic.pmd") stands at the next stop, and the bus stops
// there when it comes within 5 m of it (in three dimensions), with must_stop only below
// 3 km/h. The first stop is passed in the first frame, since the bus starts on it; the
// mission is passed at the last counted stop. For as long as the mission exists the bus's
// two lamps (bits 0x20 and 0x40 of its light flags) flash in turn every 0.1 s and the
// quest's sound plays; the start ends a police pursuit. When the mission goes, the own
// truck comes back 5 m along x from the bus (mission_lending.h).
//
// bus_mission_ctrl_u counts every stop; bus_model_mission_ctrl_u keeps the last position
// for the quest's animated special model, which stands there with the end rotation.
#pragma once

#include "game/management/missions/base_mission_ctrl.h"
#include "game/management/missions/mission_lending.h"
#include "game/management/missions/mission_links.h"
#include "game/management/missions/mission_marker.h"
#include "zxcore/collections/arrays/arrays_dyn.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class quest_data_u;

// A stop is reached within this distance, metres, and with must_stop below this speed,
// km/h.
inline constexpr float BUS_STOP_DISTANCE = 5.0f;
inline constexpr float BUS_STOP_SPEED_KMH = 3.0f;
// The lamps flash in turn, each for this long, seconds.
inline constexpr float BUS_BLINK_SECONDS = 0.1f;
// The two lamps in the vehicle's light flag word.
inline constexpr uint32_t BUS_LAMP_FIRST = 0x20;   // lit while the phase is in its first half
inline constexpr uint32_t BUS_LAMP_SECOND = 0x40;  // lit while the phase is in its second half
// The quest's sound: _snd_create's flags and the game's tag.
inline constexpr unsigned BUS_SOUND_FLAGS = 4;

// Unit class "bus_mission_ctrl", no attributes. Created by a quest point of a bus quest
// as the mission manager's current mission (owned by the manager), then started.
class bus_mission_ctrl_u : public base_mission_ctrl_u, public bus_mission_link_t {
    ZX_UNIT(bus_mission_ctrl_u, base_mission_ctrl_u);

    // Gives a lent bus back and releases what destroy did not.
    ~bus_mission_ctrl_u() override;

    // Starts the line of quest along stops (in driving order), the bus standing at the
    // first with start_rotation; end_rotation is the rotation at the end of the line. Keeps
    // the truck's placement for a retry; starts the quest's sound, limits, clock and hour;
    // ends a police pursuit; takes the reward, points and must_stop; lends the quest's
    // vehicle; puts the marker at the first stop. A line without a stop to count (or
    // without a quest) is logged with the quest's name and the mission is destroyed at
    // once with nothing paid: the quest stays open.
    virtual void start(quest_data_u* quest, const array_t<vec3_t>& stops, const quat_t& start_rotation,
                       const quat_t& end_rotation);
    // The quest point's start: the stops copied into a line, then start.
    void start_bus(quest_data_u* quest, const vec3_t* stops, unsigned stop_count, const quat_t& start_rotation,
                   const quat_t& end_rotation) override;

    // The base update, then the lamps, the marker's animation and pose, and the stops.
    void update() override;
    // The marker when it meets the view.
    void render() override;
    // The player's vehicle (the origin and the identity without one); the next stop (the
    // origin after the last) and end_rotation.
    vec3_t get_subject_position() override;
    vec3_t get_target_position() override;
    quat_t get_subject_orientation() override;
    quat_t get_target_orientation() override { return end_rotation; }
    // Sets the final chat (the quest's success or fail chat) and runs the base finish;
    // then a success with the player's truck counts the quest as passed (the truck's count
    // and special offer income, the mission manager). Once the end has begun a further
    // call only engages the parking brake (the base's rule).
    void finish(bool is_success, bool stop_truck) override;
    // Slot 23: the stops to drive to.
    virtual uint32_t get_stop_count() const { return stops.count; }
    // Whether the bus is at the next stop: within BUS_STOP_DISTANCE of it and, with
    // must_stop, not faster than BUS_STOP_SPEED_KMH. False after the last stop or without
    // the player's vehicle.
    bool at_stop() const;

    uint32_t current_stop = 0;     // the stop the bus drives to
    array_dyn_t<vec3_t> stops;     // in driving order
    bool must_stop = false;        // the bus must be below BUS_STOP_SPEED_KMH at a stop
    mission_marker_t stop_marker;  // at the current stop, with its light
    mission_lent_truck_t lent_truck;  // the player's own truck while the bus is lent
    quest_data_u* quest = nullptr;  // counted: the quest being played
    float blink_time = 0.0f;        // phase of the lamps, seconds, below 2 x BUS_BLINK_SECONDS
    quat_t end_rotation;            // the rotation at the end of the line

protected:
    // Everything the mission holds, the lent bus given back first.
    void release_all();

private:
    void start_sound();
    void flash_lamps();
    void count_stop();
};

// Unit class "bus_model_mission_ctrl", no attributes: a bus line with the quest's
// special model at its end.
class bus_model_mission_ctrl_u : public bus_mission_ctrl_u {
    ZX_UNIT(bus_model_mission_ctrl_u, bus_mission_ctrl_u);

    // Releases the special model first, then the bus line's.
    ~bus_model_mission_ctrl_u() override;

    // The bus start; then the quest's special_model with its hook-ups and its own light,
    // playing special_model_anim from frame 0 on in a loop, stands at the last position
    // with the end rotation. Without special_model_anim the error "Missing animation for
    // bus model_mission!" is logged and the line runs without the model.
    void start(quest_data_u* quest, const array_t<vec3_t>& stops, const quat_t& start_rotation,
               const quat_t& end_rotation) override;
    // The bus update, then the special model's animation and pose.
    void update() override;
    // The bus render, then the special model when it meets the view.
    void render() override;
    // One less than the stops (0 without any): the last position is the special model's.
    uint32_t get_stop_count() const override { return stops.count ? stops.count - 1 : 0; }

    mission_marker_t special_model;  // the special model and its light (special_light)
};

// Registers "bus_mission_ctrl" and "bus_model_mission_ctrl" in bank.
bool bus_missions_register_classes(unit_bank_t& bank);

}  // namespace zelvo

#pragma GCC visibility pop
