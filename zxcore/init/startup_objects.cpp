#include "zxcore/init/startup_objects.h"

#include "zxcore/runtime/crc.h"
#include "zxcore/timing/profiler.h"
#include "zxcore/timing/timer.h"
#include "zxcore/units/unit_resource_tie.h"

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

namespace {

// A repeated start-up creates the new tie object before the old one goes: the old one
// must not take down the handler the new one installed.
int live_tie_initializers = 0;

}  // namespace

unit_tie_initializer_t::unit_tie_initializer_t()
{
    ++live_tie_initializers;
    unit_resource_tie_startup();
}

unit_tie_initializer_t::~unit_tie_initializer_t()
{
    if (--live_tie_initializers == 0) unit_resource_tie_shutdown();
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
