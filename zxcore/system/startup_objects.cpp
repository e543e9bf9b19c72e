/*
 * Ties library set-up to object lifetime: the constructors build the CRC tables, begin the timer
 * resolution and create the profiler root, and the timer and profiler destructors undo their part.
 */
#include "zxcore/system/startup_objects.h"

#include "zxcore/runtime/crc.h"
#include "zxcore/timing/profiler.h"
#include "zxcore/timing/timer.h"

namespace zelvo {

crc_initializer_t::crc_initializer_t()
{
    crc_tables_init();
}

tmr_initializer_t::tmr_initializer_t()
{
    tmr_resolution_begin();
}

tmr_initializer_t::~tmr_initializer_t()
{
    tmr_resolution_end();
}

profiler_initializer_t::profiler_initializer_t()
{
    profiler_root_create();
}

profiler_initializer_t::~profiler_initializer_t()
{
    profiler_root_destroy();
}

}  // namespace zelvo
