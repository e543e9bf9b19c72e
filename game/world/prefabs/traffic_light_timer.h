// The phase clocks of the traffic lights.
//
// Every traffic light of the world shows one state word of one of the world controller's
// two clocks: the four-phase clock (9 s green, 2 s amber) serves junctions whose exit count
// is not 3, opposite exits sharing an approach; the six-phase clock (6 s, 2 s) serves
// three-exit junctions, one approach an exit. Phase p lights approach p / 2: green (1) in
// an even phase, amber (2) in an odd one; every other approach waits at red (0). AI traffic
// reads the same words.
//
// Unit class "traffic_light_timer", no attributes: the clocks are remade with the world.
#pragma once

#include <cstdint>

#include "zxcore/units/unit_declare.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

enum traffic_light_state_t : uint32_t {
    TRAFFIC_LIGHT_RED = 0,
    TRAFFIC_LIGHT_GREEN = 1,
    TRAFFIC_LIGHT_AMBER = 2,
};

class traffic_light_timer_u : public unit_t {
    ZX_UNIT(traffic_light_timer_u, unit_t);

    ~traffic_light_timer_u() override;

    // Takes the phase count and the even (green) and odd (amber) durations in seconds,
    // restarts at phase 0 and lights its approach. A phase count of 0 leaves no states.
    void setup(uint32_t phases, float even_seconds, float odd_seconds);
    // Advances the clock by dt seconds: while the time spent passes the current phase's
    // duration, the excess carries into the next phase (so one long step may pass several).
    // A time equal to the duration does not end the phase.
    void step(float dt);
    // The state word of approach k, or null past the words.
    uint32_t* get_state(uint32_t k) { return states && k < phase_count ? &states[k] : nullptr; }

    uint32_t* states = nullptr;  // phase_count words, owned
    uint32_t phase_count = 0;
    float time_even = 0.0f;
    float time_odd = 0.0f;
    float elapsed = 0.0f;
    uint32_t phase = 0;

private:
    void light_phase();
    void free_states();
};

}  // namespace zelvo

#pragma GCC visibility pop
