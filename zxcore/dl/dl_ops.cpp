/*
 * Default operations that accept every step, so that a plug-in overrides only those where it has
 * work to do.
 */
#include "zxcore/dl/dl_ops.h"

namespace zelvo {

dl_ops_t::~dl_ops_t() = default;

bool dl_ops_t::dl_symbols(void*, void*)
{
    return true;
}

bool dl_ops_t::dl_register(void*, void*)
{
    return true;
}

bool dl_ops_t::dl_unregister(void*, void*)
{
    return true;
}

bool dl_ops_t::dl_execute(void*, void*, unsigned, void*)
{
    return true;
}

}  // namespace zelvo
