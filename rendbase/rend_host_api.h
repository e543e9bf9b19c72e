// The host's API as the renderer driver base sees it.
//
// One pointer per host function the library calls, filled by rend_host_bind from the host
// module that gfx_shared_init is given. The functions are listed once, in
// rend_host_api_list.inc. A name the host does not export is logged at binding and its
// pointer set to a stub that logs each call and answers the failure value
// (zxshared/host_api/host_binding.h), so a pointer is never null once bound.
#pragma once

#include <cstddef>

namespace zelvo {

class resource_loader_t;
class vprocess_t;
struct unit_descriptor_t;

namespace rend_host {

#define ZX_REND_FUNCTION(family, result, name, parameters) extern result(*name) parameters;
#include "rendbase/rend_host_api_list.inc"

}  // namespace rend_host

// Binds every pointer above from the host module (an os_library handle as void*), family
// by family in the list's order. Returns the number of missing names.
unsigned rend_host_bind(void* host_module);

}  // namespace zelvo
