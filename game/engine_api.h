// The host's API as the game sees it.
//
// The game links against no host library: every game routine calls the host through the
// pointers of engine_api_table, one for each export the game uses (308, listed once in
// engine_api_list.inc, in binding order). dl_symbols fills the table by name from the host
// module the host passes. A name the host does not export is logged once as an error and
// bound to a stub that logs each call and answers the failure value of its result type
// (zxshared/host_api/host_binding.h), so no entry is ever null once bound.
#pragma once

#include "zxshared/host_api/host_api.h"

namespace zelvo {
class hw_device_t;
struct message_history_entry_t;
}  // namespace zelvo

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// One typed pointer per host export, in family order. Null until engine_api_bind.
struct engine_api_t {
#define ZX_ENGINE_FUNCTION(family, name) decltype(host_api::name) name = nullptr;
#define ZX_ENGINE_FUNCTION_TYPED(family, result, name, parameters) result(*name) parameters = nullptr;
#include "game/engine_api_list.inc"
};

// The number of entries of engine_api_t.
inline constexpr unsigned ENGINE_API_COUNT = 308;

extern engine_api_t engine_api_table;

// Fills engine_api_table from the host module (an os_library handle as void*), family by
// family in the list's order. Each missing name is logged as an error naming it and its
// family, and bound to its stub; a null module binds every entry to its stub. Returns the
// number of names missing.
unsigned engine_api_bind(void* host_module);

}  // namespace zelvo

#pragma GCC visibility pop
