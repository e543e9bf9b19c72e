/*
 * Turns a gap and its change into an acceleration. The constructor fills the trapezoids and
 * outputs once; acceleration() is const and keeps no state, so the caller has to supply the change
 * of the gap. Each pair of memberships passes through OUTPUT_OF_SUM to one of the outputs, and the
 * strongest votes are averaged.
 */
#include "game/traffic/fuzzy_speed.h"

#include <algorithm>
#include <cmath>

namespace zelvo {

namespace {

constexpr float FUZZY_MAX = 3.37e38f;

// Which output the pair (i, j) votes for, by i + j.
constexpr unsigned OUTPUT_OF_SUM[2 * FUZZY_SETS - 1] = {0, 0, 1, 1, 2, 3, 3, 4, 4};

}  // namespace

void fuzzy_set_t::set(float a_, float b_, float c_, float d_)
{
    a = a_;
    b = b_;
    c = c_;
    d = d_;
    rise = b - a;
    fall = d - c;
}

float fuzzy_set_t::membership(float x) const
{
    // The range test must come first: where a == b or c == d the slope is 0, and this keeps x from
    // reaching that division.
    if (x < a || x > d) return 0.0f;
    if (x >= b && x <= c) return 1.0f;
    if (x < b) return (x - a) / rise;
    return (d - x) / fall;
}

fuzzy_speed_t::fuzzy_speed_t()
{
    gap_sets[0].set(-FUZZY_MAX, -FUZZY_MAX, 0.5f, 1.0f);
    gap_sets[1].set(0.5f, 1.0f, 1.0f, 2.5f);
    gap_sets[2].set(1.5f, 2.5f, 2.5f, 3.0f);
    gap_sets[3].set(2.5f, 3.0f, 3.0f, 4.0f);
    gap_sets[4].set(3.0f, 5.0f, FUZZY_MAX, FUZZY_MAX);
    change_sets[0].set(-FUZZY_MAX, -1.0f, -1.0f, -0.5f);
    change_sets[1].set(-1.0f, -0.5f, -0.5f, 0.0f);
    change_sets[2].set(-0.5f, 0.0f, 0.0f, 0.5f);
    change_sets[3].set(0.0f, 0.5f, 0.5f, 1.0f);
    change_sets[4].set(0.5f, 1.0f, FUZZY_MAX, FUZZY_MAX);
    const float values[FUZZY_SETS] = {-500.0f, -130.0f, 0.0f, 130.0f, 500.0f};
    std::copy(values, values + FUZZY_SETS, outputs);
}

float fuzzy_speed_t::acceleration(float gap, float change) const
{
    if (!std::isfinite(gap) || !std::isfinite(change)) return 0.0f;
    float weights[FUZZY_SETS] = {};
    for (unsigned i = 0; i < FUZZY_SETS; ++i) {
        const float mi = gap_sets[i].membership(gap);
        if (mi <= 0.0f) continue;
        for (unsigned j = 0; j < FUZZY_SETS; ++j) {
            const float w = std::min(mi, change_sets[j].membership(change));
            float& kept = weights[OUTPUT_OF_SUM[i + j]];
            kept = std::max(kept, w);
        }
    }
    float sum = 0.0f, weighted = 0.0f;
    // Gap 2, change 0: gap sets 1 and 2 hold 1/3 and 1/2, voting for -130 and 0, so the answer is
    // -43.3 / 0.833 = -52.
    for (unsigned k = 0; k < FUZZY_SETS; ++k) {
        sum += weights[k];
        weighted += weights[k] * outputs[k];
    }
    return sum > 0.0f ? weighted / sum : 0.0f;
}

}  // namespace zelvo
