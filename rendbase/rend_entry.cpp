/*
 * Forwards start-up to rend_host_bind, whose count of missing names is dropped.
 */
#include "rendbase/rend_entry.h"

#include "rendbase/rend_host_api.h"

namespace zelvo {

void gfx_shared_init(os_library* host_module) { rend_host_bind(host_module); }

void gfx_shared_shutdown() {}

}  // namespace zelvo
