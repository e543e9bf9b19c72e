/*
 * Runs a cyclic clock whose phases light one approach at a time. setup() makes the words and
 * step() moves the phase on, rewriting them in place so that pointers from get_state() see the
 * change.
 */
#include "game/world/prefabs/traffic_light_timer.h"

#include <algorithm>
#include <new>

namespace zelvo {

ZX_UNIT_DEFINE_OWN_DESTROY(traffic_light_timer_u);

traffic_light_timer_u::~traffic_light_timer_u()
{
    free_states();
}

void traffic_light_timer_u::destroy()
{
    free_states();
    unit_parent_t::destroy();
}

void traffic_light_timer_u::free_states()
{
    delete[] states;
    states = nullptr;
}

// Frees the old words, so pointers from an earlier get_state() must be fetched again.
void traffic_light_timer_u::setup(uint32_t phases, float even_seconds, float odd_seconds)
{
    free_states();
    phase_count = phases;
    time_even = even_seconds;
    time_odd = odd_seconds;
    elapsed = 0.0f;
    phase = 0;
    if (phases == 0) return;
    states = new (std::nothrow) uint32_t[phases]();
    if (!states) phase_count = 0;
    light_phase();
}

void traffic_light_timer_u::light_phase()
{
    if (!states) return;
    std::fill(states, states + phase_count, uint32_t(TRAFFIC_LIGHT_RED));
    // Phase 3 writes 2 (amber) to word 1.
    states[phase / 2] = phase % 2 + 1;
}

void traffic_light_timer_u::step(float dt)
{
    if (phase_count == 0) return;
    elapsed += dt;
    for (;;) {
        // With 9 s and 2 s, 11.5 s spent in phase 0 leaves 0.5 s in phase 2.
        const float duration = phase % 2 == 0 ? time_even : time_odd;
        // Phases of no length would never let the loop end.
        if (!(elapsed > duration) || !(duration > 0.0f)) break;
        elapsed -= duration;
        phase = (phase + 1) % phase_count;
        light_phase();
    }
}

}  // namespace zelvo
