// The police: the player's offences and the police car that stops the player.
//
// Other parts of the game report offences of six kinds with an amount; the amounts add up
// in one counter a kind and a total, each capped at offence_max and decaying by
// decay_rate a second. A police car waits on a random two-way road of the traffic; when
// the player has offended enough and drives away from it, it gives chase, and when it
// gets within 20 m the player is stopped: the stop conversation ("quest.police.start"),
// then the conversation of the worst offence with the fine, after which the offences are
// cleared. A timed mission loses 120 s when the player is caught.
//
// States: 0 no police conversation; 1 the stop conversation runs; 2 the offence
// conversation runs. While a conversation window is open, offences neither decay nor
// bring a police car.
#pragma once

#include <cstdint>

#include "zxcore/units/unit_declare.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class game_ctrl_u;
class kdop_item_u;
class police_vehicle_u;

// The offence kinds, each with the quest of its conversation (POLICE_OFFENCE_QUESTS).
enum police_offence_t : int {
    POLICE_CRASH = 0,          // a collision with an AI vehicle: 20 a contact report
    POLICE_SKIPPED_CHECK = 1,  // a custom check point passed without the check: 100
    POLICE_RAMMED = 2,         // a collision with the police car: 100 a contact report
    POLICE_WRONG_WAY = 3,      // the frame time, every frame against the lane
    POLICE_SPEEDING = 4,       // the frame time, every frame too fast
    POLICE_NO_LIGHTS = 5,      // the frame time, every frame without lights at night
    POLICE_OFFENCE_KINDS = 6,
};

inline constexpr const char* POLICE_OFFENCE_QUESTS[POLICE_OFFENCE_KINDS] = {
    "quest.police.crash",    "quest.police.acheck", "quest.police.pcrash",
    "quest.police.wway",     "quest.police.speeding", "quest.police.nlights",
};
inline constexpr char POLICE_STOP_QUEST[] = "quest.police.start";
inline constexpr char POLICE_AVATAR[] = "police";

inline constexpr float POLICE_OFFENCE_MAX = 100.0f;
inline constexpr float POLICE_DECAY_RATE = 0.5555556f;  // the maximum decays to 0 in 180 s
// A police car is placed at least this far (squared metres: 300 m) from the truck.
inline constexpr float POLICE_PLACE_DISTANCE_SQ = 90000.0f;
// Seconds taken off a timed mission when the player is caught.
inline constexpr float POLICE_MISSION_PENALTY = 120.0f;

enum police_state_t : int32_t {
    POLICE_QUIET = 0,
    POLICE_STOP_CHAT = 1,     // the stop conversation runs
    POLICE_OFFENCE_CHAT = 2,  // the offence conversation runs
};

// Unit class "police_ctrl"; its one attribute is police_vehicle_data. Read by the game
// controller from its police file, owned by it and updated by it once a frame; the world
// it works on is the module's current controller, a game controller.
class police_ctrl_u : public unit_t {
    ZX_UNIT(police_ctrl_u, unit_t);

    // Releases what destroy did not.
    ~police_ctrl_u() override;

    // Once a frame: the conversations' steps, the decay, then the police car's update, or
    // a police car placed when there is none.
    void update();
    // Adds amount to the total and to counter kind, each capped at offence_max. A kind
    // outside 0 to 5 is refused with the array index message and changes nothing.
    void add_offence(int kind, float amount);
    void add_offence(int kind, uint32_t amount);
    // The total and every counter become 0.
    void reset_offences();
    // The police car's model placed from its physics state, when there is a car.
    void place_models();
    // State 1 and the stop conversation on a new conversation point: one of the initial
    // chats of POLICE_STOP_QUEST drawn at random, with the police avatar. Without that
    // quest (or its chats) the point shows nothing, and the next update goes on.
    void stop_player();
    // Destroys the police car (its memory stays until the garbage collection).
    void destroy_car();
    // The kind of the highest counter; ties keep the lower kind, all 0 gives kind 0.
    int worst_offence() const;

    unit_base_t* police_vehicle_data = nullptr;  // attribute: link to the police car's vehicle data
    police_vehicle_u* car = nullptr;             // owned; null while there is none
    float offence_max = POLICE_OFFENCE_MAX;
    float decay_rate = POLICE_DECAY_RATE;  // per second
    float total = 0.0f;
    float counters[POLICE_OFFENCE_KINDS] = {};
    int32_t state = POLICE_QUIET;
    kdop_item_u* conversation_point = nullptr;  // owned quest point of the running conversation

private:
    // Places a police car at the middle of a random active road, when the rules allow it.
    void place_car();
    // The offence conversation and the fine.
    void start_offence_chat();
    // A new quest point as conversation_point (the previous one destroyed), or null.
    kdop_item_u* make_point();
    void release_point();
    bool is_chat_open() const;
};

// The module's current controller as a game controller, or null.
game_ctrl_u* police_world();

}  // namespace zelvo

#pragma GCC visibility pop
