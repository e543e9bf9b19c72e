/*
 * Reads the monotonic clock as one whole number and sleeps the calling thread through signal
 * interruptions.
 */
#include "platform/os/os_time.h"

#include <cerrno>
#include <ctime>

#include <sched.h>

namespace zelvo {

namespace {

timespec monotonic_now()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now;
}

}  // namespace

uint64_t os_time_ms()
{
    const timespec now = monotonic_now();
    return uint64_t(now.tv_sec) * 1000u + uint64_t(now.tv_nsec) / 1000000u;
}

uint64_t os_time_us()
{
    const timespec now = monotonic_now();
    return uint64_t(now.tv_sec) * 1000000u + uint64_t(now.tv_nsec) / 1000u;
}

void os_sleep_ms(unsigned milliseconds)
{
    if (milliseconds == 0) {
        sched_yield();
        return;
    }
    timespec remaining{};
    remaining.tv_sec = time_t(milliseconds / 1000u);
    // 2500 ms becomes 2 s and 500000000 ns; the nanoseconds must stay below one second.
    remaining.tv_nsec = long(milliseconds % 1000u) * 1000000L;
    // nanosleep writes the unslept time back, so each retry waits only for the rest.
    while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
    }
}

}  // namespace zelvo
