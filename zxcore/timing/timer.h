// Raw timers.
//
// Two raw time sources: tmr_read, the system's millisecond clock expressed in microseconds
// (it advances in steps of 1000), which frames and virtual clocks run on; and the
// processor's cycle counter, converted to microseconds with the processor speed that the
// dispatch measured (get_cpu_speed, in MHz), which the profiler and short measurements use.
// Both only move forward. The library raises the system's timer resolution to 1 ms for the
// run (tmr_resolution_begin at start-up, tmr_resolution_end at shutdown); the monotonic
// clock here has that resolution already, so the pair only keeps count of the requests.
#pragma once

#include <cstdint>

namespace zelvo {

// The millisecond clock × 1000: microseconds with millisecond resolution, monotonic.
uint64_t tmr_read();

// The processor's time-stamp counter, in cycles (or the installed cycle source's reading).
uint64_t tmr_get_cycles();

// Replaces the time-stamp counter behind tmr_get_cycles with source (null: the counter
// again), so that tests of timed code see times they choose.
typedef uint64_t (*tmr_cycle_source_fn)();
void tmr_set_cycle_source(tmr_cycle_source_fn source);

// Cycles / get_cpu_speed(): microseconds (unsigned 64-bit division). A speed of 0 counts
// as 1 MHz.
uint64_t tmr_cycles_to_usec(uint64_t cycles);

// The milliseconds since the cycle counter read start_cycles: (now - start) / speed × 0.001.
float get_elapsed_time_ms(uint64_t start_cycles);

// Requests the 1 ms timer resolution for the run; requests nest.
void tmr_resolution_begin();
// Withdraws one request of tmr_resolution_begin; one without a request changes nothing.
void tmr_resolution_end();
// Whether a request of tmr_resolution_begin is in force.
bool tmr_resolution_is_raised();

}  // namespace zelvo
