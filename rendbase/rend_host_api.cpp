#include "rendbase/rend_host_api.h"

#include "zxshared/host_api/host_binding.h"

namespace zelvo {

namespace rend_host {

#define ZX_REND_FUNCTION(family, result, name, parameters) result(*name) parameters = nullptr;
#include "rendbase/rend_host_api_list.inc"

namespace {

// The binding entries in the list's order: a missing name binds a stub that answers failure.
const host_binding_entry_t entries[] = {
#define ZX_REND_FUNCTION(family, result, name, parameters) ZX_HOST_BINDING(name),
#include "rendbase/rend_host_api_list.inc"
};

const char* const families[] = {
#define ZX_REND_FUNCTION(family, result, name, parameters) #family,
#include "rendbase/rend_host_api_list.inc"
};

constexpr unsigned ENTRY_COUNT = sizeof entries / sizeof entries[0];
static_assert(sizeof families / sizeof families[0] == ENTRY_COUNT);

}  // namespace

}  // namespace rend_host

unsigned rend_host_bind(void* host_module)
{
    return host_bind_families(host_module, rend_host::entries, rend_host::families, rend_host::ENTRY_COUNT);
}

}  // namespace zelvo
