// The start-up objects of the core library.
//
// zxcore_init creates them in this order and zxcore_shutdown destroys them in the reverse
// order. They hold no data: their constructors and destructors do the work of their areas
// (the checksum tables, the timer resolution, the default resource-tie handler, the
// profiler's root node).
#pragma once

#include "zxcore/system/alloc.h"

namespace zelvo {

// Builds the checksum tables.
class crc_initializer_t {
public:
    crc_initializer_t();
};

// Raises the timer resolution for the run and restores it at the end.
class tmr_initializer_t {
public:
    tmr_initializer_t();
    ~tmr_initializer_t();
};

// Installs the unit system's default resource-tie handler, whose operations all fail until
// the shared engine library installs its own, and takes it down at the end.
class unit_tie_initializer_t {
public:
    unit_tie_initializer_t();
    ~unit_tie_initializer_t();
};

// Creates the profiler's root node and frees the profiler's tree at the end.
class profiler_initializer_t {
public:
    profiler_initializer_t();
    ~profiler_initializer_t();
};

}  // namespace zelvo
