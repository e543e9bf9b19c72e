#include "zxcore/system/startup_objects.h"

// TRANSITION: each area's start-up work joins here as its area lands.
#if __has_include("zxcore/runtime/crc.h")
#include "zxcore/runtime/crc.h"
#define ZX_HAVE_CRC 1
#endif
#if __has_include("zxcore/timing/timer.h")
#include "zxcore/timing/timer.h"
#define ZX_HAVE_TIMER 1
#endif
#if __has_include("zxcore/timing/profiler.h")
#include "zxcore/timing/profiler.h"
#define ZX_HAVE_PROFILER 1
#endif

namespace zelvo {

crc_initializer_t::crc_initializer_t()
{
#ifdef ZX_HAVE_CRC
    crc_tables_init();
#endif
}

tmr_initializer_t::tmr_initializer_t()
{
#ifdef ZX_HAVE_TIMER
    tmr_resolution_begin();
#endif
}

tmr_initializer_t::~tmr_initializer_t()
{
#ifdef ZX_HAVE_TIMER
    tmr_resolution_end();
#endif
}

profiler_initializer_t::profiler_initializer_t()
{
#ifdef ZX_HAVE_PROFILER
    profiler_root_create();
#endif
}

profiler_initializer_t::~profiler_initializer_t()
{
#ifdef ZX_HAVE_PROFILER
    profiler_root_destroy();
#endif
}

}  // namespace zelvo
