// The handler profile of the entity processes.
//
// While profiling is switched on ("p_profile_handlers", entity_proc.h), an entity process
// times each entity's handler and pin output in processor cycles and records them here: all
// count in the frame's total; those of at least PROFILE_LEAST_USEC microseconds are kept,
// at most PROFILE_ENTRIES of them, without allocating. The first slow ones of the frame are
// kept as they come; once the entries are full, a handler slower than every one so far takes
// the place of the fastest entry. One profile serves all entity processes; each process
// resets it before its pass and logs it after.
#pragma once

#include <cstdint>

namespace zelvo {

class c_item_t;

class handler_profile_t {
public:
    static constexpr unsigned PROFILE_ENTRIES = 10;
    static constexpr uint64_t PROFILE_LEAST_USEC = 100;

    struct entry_t {
        c_item_t* item;
        uint64_t cycles;
    };

    // Forgets the entries, the total and the largest time.
    void reset();
    // Counts one handler of item that took cycles.
    void record(c_item_t* item, uint64_t cycles);
    // Orders the entries by their time, largest first (all 64 bits compared).
    void sort();

    uint64_t get_total_cycles() const { return total_cycles_; }
    unsigned get_count() const { return count_; }
    const entry_t& get_entry(unsigned index) const { return entries_[index]; }

private:
    uint64_t total_cycles_ = 0;
    uint64_t largest_cycles_ = 0;
    unsigned count_ = 0;
    entry_t entries_[PROFILE_ENTRIES] = {};
};

// The one profile of the library.
handler_profile_t& entity_handler_profile();

}  // namespace zelvo
