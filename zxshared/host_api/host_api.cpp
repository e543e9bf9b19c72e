/*
 * Defines the host function pointers and binds them by name, expanding one list three times: into
 * the pointers, the binding entries and the family names. host_api_bind passes the two tables on,
 * matched by index.
 */
#include "zxshared/host_api/host_api.h"

#include "zxshared/host_api/host_binding.h"

namespace zelvo {

namespace host_api {

#define ZX_HOST_FUNCTION(family, result, name, parameters) result(*name) parameters = nullptr;
#include "zxshared/host_api/host_api_list.inc"

namespace {

// The binding entries in the list's order, and beside each the name of its family.
const host_binding_entry_t entries[] = {
#define ZX_HOST_FUNCTION(family, result, name, parameters) ZX_HOST_BINDING(name),
#define ZX_HOST_FUNCTION_LATER(family, result, name, parameters) ZX_HOST_BINDING_QUIET(name),
#include "zxshared/host_api/host_api_list.inc"
};

const char* const families[] = {
#define ZX_HOST_FUNCTION(family, result, name, parameters) #family,
#include "zxshared/host_api/host_api_list.inc"
};

constexpr unsigned ENTRY_COUNT = sizeof entries / sizeof entries[0];
// host_bind_families indexes both tables with one count, so a list line that yields an entry but
// no family name has to stop the build.
static_assert(sizeof families / sizeof families[0] == ENTRY_COUNT);

}  // namespace

}  // namespace host_api

unsigned host_api_bind(void* host_module)
{
    return host_bind_families(host_module, host_api::entries, host_api::families, host_api::ENTRY_COUNT);
}

}  // namespace zelvo
