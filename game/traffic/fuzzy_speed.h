// The small fuzzy controller by which an AI vehicle keeps its distance.
//
// Two inputs: the gap to the obstacle ahead in vehicle lengths and the change of that gap
// since the last AI step. Each has five trapezoid sets; every pair of sets (i, j) votes for
// one of five accelerations by i + j (0-1 hard braking, 2-3 braking, 4 none, 5-6
// accelerating, 7-8 hard accelerating), with the weight of the smaller membership. The
// answer is the weighted mean of the outputs, each weighted by its strongest vote.
#pragma once

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// A trapezoid over one input: 0 below a and above d, rising from a to b, 1 from b to c,
// falling from c to d.
struct fuzzy_set_t {
    void set(float a, float b, float c, float d);
    float membership(float x) const;

    float a = 0.0f;     // lower bound
    float b = 0.0f;     // plateau start
    float d = 0.0f;     // upper bound
    float c = 0.0f;     // plateau end
    float rise = 0.0f;  // b - a
    float fall = 0.0f;  // d - c
};

inline constexpr unsigned FUZZY_SETS = 5;

struct fuzzy_speed_t {
    // The traffic's sets and outputs (-500, -130, 0, 130, 500 m/s²).
    fuzzy_speed_t();
    // The acceleration for a gap and its change; 0 when either is not finite or no set
    // takes the pair, so that a malformed obstacle never reaches the speeds.
    float acceleration(float gap, float change) const;

    fuzzy_set_t gap_sets[FUZZY_SETS];
    fuzzy_set_t change_sets[FUZZY_SETS];
    float outputs[FUZZY_SETS];
};

}  // namespace zelvo

#pragma GCC visibility pop
