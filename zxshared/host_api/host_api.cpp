#include "zxshared/host_api/host_api.h"

#include <cstring>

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
static_assert(sizeof families / sizeof families[0] == ENTRY_COUNT);

}  // namespace

}  // namespace host_api

unsigned host_api_bind(void* host_module)
{
    using host_api::ENTRY_COUNT;
    unsigned missing = 0;
    for (unsigned first = 0; first < ENTRY_COUNT;) {
        const char* family = host_api::families[first];
        unsigned end = first + 1;
        while (end < ENTRY_COUNT && std::strcmp(host_api::families[end], family) == 0) ++end;
        missing += host_bind_family(host_module, family, host_api::entries + first, end - first);
        first = end;
    }
    return missing;
}

}  // namespace zelvo
