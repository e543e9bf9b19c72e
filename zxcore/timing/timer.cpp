/*
 * Reads the raw clocks and converts cycle counts, asking get_cpu_speed anew for each conversion. A
 * file-wide cycle source and request count hold the state.
 */
#include "zxcore/timing/timer.h"

#include <x86intrin.h>

#include "platform/os/os_time.h"
#include "zxcore/system/dispatch.h"

namespace zelvo {

namespace {

unsigned resolution_requests = 0;
tmr_cycle_source_fn cycle_source = nullptr;

uint64_t cpu_speed_mhz()
{
    const unsigned speed = get_cpu_speed();
    return speed ? speed : 1u;
}

}  // namespace

uint64_t tmr_read()
{
    return os_time_ms() * 1000u;
}

uint64_t tmr_get_cycles()
{
    return cycle_source ? cycle_source() : __rdtsc();
}

void tmr_set_cycle_source(tmr_cycle_source_fn source)
{
    cycle_source = source;
}

uint64_t tmr_cycles_to_usec(uint64_t cycles)
{
    return cycles / cpu_speed_mhz();
}

float get_elapsed_time_ms(uint64_t start_cycles)
{
    // Unsigned subtraction stays right across one wrap. At 1000 MHz, 50000000 cycles make 50 ms.
    const uint64_t elapsed = tmr_get_cycles() - start_cycles;
    return float(double(elapsed) / double(cpu_speed_mhz()) * 0.001);
}

void tmr_resolution_begin()
{
    ++resolution_requests;
}

void tmr_resolution_end()
{
    // Below zero the unsigned count would wrap and read as raised.
    if (resolution_requests > 0) --resolution_requests;
}

bool tmr_resolution_is_raised()
{
    return resolution_requests > 0;
}

}  // namespace zelvo
