/*
 * Collects the slow handlers of one pass in a fixed array: reset starts the pass, record takes
 * each timed handler, and sort orders the kept ones for the log.
 */
#include "zxshared/entity/entity_profile.h"

#include <algorithm>

#include "zxcore/timing/timer.h"

namespace zelvo {

void handler_profile_t::reset()
{
    total_cycles_ = 0;
    largest_cycles_ = 0;
    count_ = 0;
}

void handler_profile_t::record(c_item_t* item, uint64_t cycles)
{
    total_cycles_ += cycles;
    if (tmr_cycles_to_usec(cycles) < PROFILE_LEAST_USEC) return;
    if (count_ < PROFILE_ENTRIES) {
        entries_[count_++] = {item, cycles};
    } else if (cycles > largest_cycles_) {
        // With ten kept times from 150 to 900, a time of 500 is dropped although it exceeds 150,
        // while 950 replaces the 150.
        unsigned fastest = 0;
        for (unsigned i = 1; i < count_; ++i) {
            if (entries_[i].cycles < entries_[fastest].cycles) fastest = i;
        }
        entries_[fastest] = {item, cycles};
    }
    largest_cycles_ = std::max(largest_cycles_, cycles);
}

void handler_profile_t::sort()
{
    std::stable_sort(entries_, entries_ + count_,
                     [](const entry_t& a, const entry_t& b) { return a.cycles > b.cycles; });
}

handler_profile_t& entity_handler_profile()
{
    static handler_profile_t profile;
    return profile;
}

}  // namespace zelvo
