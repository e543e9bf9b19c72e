// Monotonic clock and sleeping.
//
// The system measures frame times and waits against a clock that only moves forward: it
// starts at an arbitrary point when the machine boots and is not changed by setting the
// wall-clock time. Readings are 64-bit, so they do not wrap in any run. Resolution is at
// least one millisecond; the system's timers need no finer period to be requested.
#pragma once

#include <cstdint>

namespace zelvo {

// The monotonic clock in whole milliseconds.
uint64_t os_time_ms();

// The monotonic clock in whole microseconds.
uint64_t os_time_us();

// Suspends the calling thread for at least the given milliseconds (0 yields the processor).
// A sleep interrupted by a signal goes on for the remaining time.
void os_sleep_ms(unsigned milliseconds);

}  // namespace zelvo
