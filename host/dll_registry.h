// The library registry.
//
// The host keeps the plug-in libraries it loaded in 31 slots. A library is registered by
// name (loading, entry lookup and the plug-in's dl_symbols and dl_register are done by
// dl_lib_t), optionally executed, and stays registered until its guard process reports
// that it died (dll_ready_to_unload); at the end of that frame the host asks the plug-in
// to unregister and releases it when it agrees. Plug-ins that cannot be unloaded refuse
// and stay registered until the program ends; nothing is unloaded at shutdown. Just
// before a library is released, the commands and variables it left registered are
// withdrawn from the consoles.
#pragma once

#include <initializer_list>

#include "zxcore/dl/dl_lib.h"

namespace zelvo {

constexpr unsigned DLL_SLOTS = 31;

extern "C" {

// The registered library of that name, or the library loaded and registered into the
// lowest free slot; null when it cannot be loaded or registered. With every slot taken the
// library is refused ("[sys] Too many libraries in the system - can not add '%s'"): not
// loaded, or unregistered again when its own registration took the last slot; the
// program goes on.
dl_lib_t* dll_register(const string& name);
// Loads, registers and executes the library (dl_execute with mode and argument) into the
// lowest free slot; a refused dl_execute unregisters it again. Null on failure, and with
// "[sys] Tried to register and execute library that is already registered - '%s'" when
// the name is registered; refused as dll_register refuses it when no slot is left.
dl_lib_t* dll_register_and_execute(const string& name, unsigned mode, void* argument);
// The module handle of the library; for null the host program's own.
void* dll_handle(dl_lib_t* library);
// The address the library (null: the host program) exports under the symbol, or null.
void* dll_lookup_code(dl_lib_t* library, const string& symbol);
void* dll_lookup_data(dl_lib_t* library, const string& symbol);
// Queues the registered library of that module handle for unloading at the end of the
// frame; null is ignored, an unknown handle reported ("[sys] There is no library with
// supplied handle."). A library already queued is not queued twice.
void dll_ready_to_unload(void* module);

}  // extern "C"

// Asks every queued library, in queue order, to unregister; a refusal keeps it registered
// ("[sys] Unregistration of the library '%s' failed."), an agreement releases it and frees
// its slot. Empties the queue. The last step of every frame.
void dll_unload_pending();

// The slot index of a registered library, or -1.
int dll_slot_of(const dl_lib_t* library);

// The number of registered libraries.
unsigned dll_count();

// The module handle of the library or program whose image holds the first of the
// addresses that lies in one (code or static data); null when none does (the heap, the
// stack, null). The consoles take it as the module that registered a record.
void* dll_module_of(std::initializer_list<const void*> addresses);

}  // namespace zelvo
