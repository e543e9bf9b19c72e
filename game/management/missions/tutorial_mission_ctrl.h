// The tutorial: a quest that teaches the driving controls in six steps.
//
// Start the engine, release the parking brake, drive to a marker, reverse to a second
// marker, hitch the trailer that then stands at the third place, and deliver it to the
// fourth. Each step waits 4 seconds, then shows its hint on the HUD for one second (a hint
// names the key the player has bound to the step's action) and from then on checks its
// condition every frame; when it holds the player is praised and the next step begins.
// The last step ends when the player unhitches the trailer at the fourth place (the
// truck asks is_at_target).
#pragma once

#include "game/management/missions/base_mission_ctrl.h"
#include "game/management/missions/mission_marker.h"
#include "zxcore/collections/arrays/arrays_dyn.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class mission_trailer_link_t;
class quest_data_u;

// The places the tutorial drives to, in order: forward, reverse, the trailer, delivery.
inline constexpr unsigned TUTORIAL_PLACE_COUNT = 4;
// Each step waits this long before it shows its hint and checks, and shows the hint this
// long, seconds.
inline constexpr float TUTORIAL_STEP_WAIT = 4.0f;
inline constexpr float TUTORIAL_HINT_END = 5.0f;
// How long the HUD shows the praise, seconds.
inline constexpr float TUTORIAL_PRAISE_SECONDS = 8.0f;
// A driving step is done this close to its place (three dimensions), metres.
inline constexpr float TUTORIAL_PLACE_DISTANCE = 2.0f;
// The impulses whose keys the hints name: engine, parking brake, attach.
inline constexpr unsigned TUTORIAL_IMPULSE_ENGINE = 158;
inline constexpr unsigned TUTORIAL_IMPULSE_PARKING_BRAKE = 125;
inline constexpr unsigned TUTORIAL_IMPULSE_ATTACH = 155;

// The steps.
enum tutorial_step_t : uint32_t {
    TUTORIAL_ENGINE = 0,         // start the engine
    TUTORIAL_PARKING_BRAKE = 1,  // release the parking brake
    TUTORIAL_DRIVE = 2,          // drive to the first place
    TUTORIAL_REVERSE = 3,        // reverse to the second
    TUTORIAL_HITCH = 4,          // hitch the trailer at the third
    TUTORIAL_DELIVER = 5,        // unhitch it at the fourth
};

// Unit class "tutorial_mission_ctrl", no attributes. Created by the quest point of the
// tutorial quest as the mission manager's current mission, then started.
class tutorial_mission_ctrl_u : public base_mission_ctrl_u {
    ZX_UNIT(tutorial_mission_ctrl_u, base_mission_ctrl_u);

    ~tutorial_mission_ctrl_u() override;

    // Keeps the truck's placement for a retry, the quest and the places (count of them),
    // makes both markers and puts the drive marker at the first place. With fewer than
    // TUTORIAL_PLACE_COUNT places the tutorial cannot be played: an error names the quest
    // and the mission ends at once, paying nothing; the quest stays open.
    void start(quest_data_u* quest, const placement_t* places, unsigned count);

    // The base update, the markers and the trailer, then the current step (above).
    void update() override;
    // The drive marker in the driving steps, the deliver marker in the last; the trailer.
    void render() override;
    void render_extra() override;
    // Both the current place's position.
    vec3_t get_subject_position() override;
    vec3_t get_target_position() override { return get_subject_position(); }
    // The player's vehicle's rotation (identity without a truck); the identity.
    quat_t get_subject_orientation() override;
    quat_t get_target_orientation() override { return quat_t::zero; }
    // The final chat of the quest's success or fail chat with the secretary's face, the
    // base finish; a success counts the quest as passed.
    void finish(bool is_success, bool stop_truck) override;
    // With a live trailer: its axle horizontally closer than 3 m to the current place (no
    // backing bonus).
    bool is_at_target() override;

    // The trailer's interface while it is alive, else null.
    mission_trailer_link_t* get_trailer() const;

    quest_data_u* quest = nullptr;  // counted
    uint32_t step = TUTORIAL_ENGINE;
    float step_time = TUTORIAL_STEP_WAIT;  // seconds in the current step
    array_dyn_t<placement_t> places;
    uint32_t place_index = 0;
    mission_marker_t drive_marker;    // "/model/point/generic.pmd"
    mission_marker_t deliver_marker;  // "/model/point/unload.pmd"
    unit_base_t* tutorial_trailer = nullptr;  // owned

private:
    // The current step's hint, check and advance.
    void run_step();
    // The hint of a step with a key: first, the key's name in colour, second. False when no
    // trigger is bound to the impulse: then neither the hint nor the check is made in that
    // frame (only in the hint second, while the truck has a HUD).
    bool compose_key_hint(string_dyn_t* out, const char* first, unsigned impulse, const char* second) const;
    // Whether the vehicle is within TUTORIAL_PLACE_DISTANCE of the current place.
    bool is_near_place() const;
    // The praise, and the next step from its start.
    void advance(uint32_t next);
    // The trailer at the current place.
    void create_trailer();
    const placement_t* current_place() const;
    void release_all();
};

}  // namespace zelvo

#pragma GCC visibility pop
