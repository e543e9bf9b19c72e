/*
 * Expands one list into two parallel arrays, table slots and family names, and passes both to the
 * binder that fills engine_api_table.
 */
#include "game/engine_api.h"

#include "zxshared/host_api/host_binding.h"

namespace zelvo {

engine_api_t engine_api_table;

namespace {

const host_binding_entry_t entries[] = {
#define ZX_ENGINE_FUNCTION(family, name) ZX_HOST_BINDING_AS(name, engine_api_table.name),
#define ZX_ENGINE_FUNCTION_TYPED(family, result, name, parameters) ZX_HOST_BINDING_AS(name, engine_api_table.name),
#include "game/engine_api_list.inc"
};

// Built from the same list as entries, so index i means the same export in both.
const char* const families[] = {
#define ZX_ENGINE_FUNCTION(family, name) family,
#define ZX_ENGINE_FUNCTION_TYPED(family, result, name, parameters) family,
#include "game/engine_api_list.inc"
};

constexpr unsigned ENTRY_COUNT = sizeof entries / sizeof entries[0];
// Adding an export to the list without raising ENGINE_API_COUNT stops the build here.
static_assert(ENTRY_COUNT == ENGINE_API_COUNT);
static_assert(sizeof families / sizeof families[0] == ENTRY_COUNT);
static_assert(sizeof(engine_api_t) == ENGINE_API_COUNT * sizeof(void (*)()), "one pointer an entry");

}  // namespace

unsigned engine_api_bind(void* host_module)
{
    return host_bind_families(host_module, entries, families, ENTRY_COUNT);
}

}  // namespace zelvo
