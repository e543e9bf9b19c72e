// The police car: waits, is alerted, chases the player's truck and catches it or loses it.
//
// It drives a simulated car (unit class "vehicle_police", police_links.h) through the
// car's own controls. Waiting, it stands braked; once the player has offended enough
// (a total of POLICE_ALERT_TOTAL) and drives away from it within 100 m it is alerted, and
// it chases when the player rams it or gets beyond 30 m. Chasing, its beacons alternate
// and its siren plays; it steers at the truck, gets itself unstuck by reversing, and
// catches the truck within 20 m. It is destroyed when it catches the truck, when it has
// overturned and when the truck is more than 1000 m away.
#pragma once

#include <cstdint>

#include "zxcore/math/placement.h"
#include "zxcore/units/unit_declare.h"

// The sound base library's class, visible beyond the module.
namespace zelvo {
class sound_u;
}  // namespace zelvo

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class police_car_t;
class police_ctrl_u;

inline constexpr char POLICE_CAR_CLASS[] = "vehicle_police";
inline constexpr char POLICE_SIREN_SOUND[] = "/sound/ai/police_siren.ogg";
inline constexpr unsigned POLICE_SIREN_FLAGS = 5;
inline constexpr int POLICE_SIREN_TAG = 10;
inline constexpr float POLICE_SIREN_MIN_DISTANCE = 100.0f;
inline constexpr float POLICE_SIREN_MAX_DISTANCE = 200.0f;
// The far distance of a car that has not measured one yet.
inline constexpr float POLICE_FAR = 3.37e38f;
// Squared distances: the truck is watched within 100 m, chased beyond 30 m, caught within
// 20 m and lost beyond 1000 m.
inline constexpr float POLICE_WATCH_DISTANCE_SQ = 10000.0f;
inline constexpr float POLICE_CHASE_DISTANCE_SQ = 900.0f;
inline constexpr float POLICE_CATCH_DISTANCE_SQ = 400.0f;
inline constexpr float POLICE_LOSE_DISTANCE_SQ = 1000000.0f;
// The total of offences that makes a waiting car watch the truck, and counter 2 (rams of
// the police car) above which an alerted car chases at once.
inline constexpr float POLICE_ALERT_TOTAL = 30.0f;
inline constexpr float POLICE_RAM_CHASE = 90.0f;
// The gearbox: up above, down below these rpm, within gears 1 to 5.
inline constexpr float POLICE_GEAR_UP_RPM = 2990.0f;
inline constexpr float POLICE_GEAR_DOWN_RPM = 1500.0f;
inline constexpr int32_t POLICE_TOP_GEAR = 5;
// Getting unstuck: below 1 km/h for more than 5 s, then 2 s in reverse.
inline constexpr float POLICE_STUCK_SPEED_KMH = 1.0f;
inline constexpr float POLICE_STUCK_SECONDS = 5.0f;
inline constexpr float POLICE_REVERSE_SECONDS = 2.0f;
// The beacons alternate every half of this period, seconds.
inline constexpr float POLICE_BEACON_PERIOD = 0.6f;
// A car whose up direction's y falls below this has overturned.
inline constexpr float POLICE_UPRIGHT_Y = 0.4f;

enum police_car_state_t : int32_t {
    POLICE_CAR_UNPLACED = 0,
    POLICE_CAR_WAITING = 1,
    POLICE_CAR_CHASING = 2,
};

// Unit class "police_vehicle", no attributes. Made and owned by the police controller;
// destroyed through it (police_ctrl_u::destroy_car), after which its update touches
// nothing more.
class police_vehicle_u : public unit_t {
    ZX_UNIT(police_vehicle_u, unit_t);

    // Releases what destroy did not.
    ~police_vehicle_u() override;

    // A new simulated car of POLICE_CAR_CLASS in the default unit system (replacing the
    // one held before), set up in the world's physics scene with the vehicle data; both
    // distances far; the siren made (replacing the one before) with its distances. A class
    // that is missing or is no police car is reported and leaves the car without one.
    void setup(unit_base_t* vehicle_data);
    // Puts the simulated car there while it is alive.
    void set_placement(const placement_t& placement);
    // Once a frame while the simulated car is alive: the gearbox, the state's step, then
    // the distance check.
    void update();
    // The simulated car's model placed from its physics state.
    void place_model();
    // The simulated car while it is alive, else null.
    police_car_t* get_car() const;

    police_ctrl_u* owner = nullptr;  // the controller that owns this car
    int32_t state = POLICE_CAR_UNPLACED;
    unit_base_t* vehicle = nullptr;     // owned simulated car (a police_car_t)
    float distance = POLICE_FAR;        // squared distance to the truck at the last check
    float previous_distance = POLICE_FAR;  // the one of the check before
    float beacon_timer = 0.0f;
    sound_u* siren = nullptr;           // owned
    bool alerted = false;
    float stuck_timer = 0.0f;
    float reverse_timer = 0.0f;

private:
    void shift_gears(police_car_t& car);
    void wait(police_car_t& car);
    // False when the car was destroyed (it caught the truck).
    bool chase(police_car_t& car, float dt);
    void sound_siren(police_car_t& car);
    void check_distance(police_car_t& car);
    void release_vehicle();
    void release_siren();
};

}  // namespace zelvo

#pragma GCC visibility pop
