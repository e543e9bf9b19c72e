/*
 * Holds the registered libraries in a fixed array, with one bit of used_mask per slot telling
 * whether it is taken. Registration works on a local dl_lib_t and copies it into a slot once it
 * has succeeded; callers get the slot's address. Unloading takes two steps: dll_ready_to_unload
 * only queues that address, and dll_unload_pending later asks the library to unregister and frees
 * the slot. The release hook ties this to the consoles by withdrawing a library's commands and
 * variables before it goes.
 */
#include "host/dll_registry.h"

#include <cstdint>

#include "host/cmd_registry.h"
#include "host/cvar_registry.h"
#include "platform/os/os_library.h"
#include "zxcore/log/message.h"

namespace zelvo {

namespace {

dl_lib_t slots[DLL_SLOTS];
uint32_t used_mask = 0;
dl_lib_t* unload_queue[DLL_SLOTS];
unsigned unload_count = 0;

// Run by dl_lib_t just before a library goes: what it left registered may not outlive it.
void withdraw_module(void* module)
{
    cmd_registry().remove_by_module(module);
    cvar_registry().remove_by_module(module);
}

// Slots run from 0 to 30, so the shift stays within 32 bits. With slots 0 and 2 taken the mask is
// 5.
bool is_used(unsigned slot) { return (used_mask >> slot) & 1u; }

dl_lib_t* find_by_file_name(const string& file_name)
{
    for (unsigned i = 0; i < DLL_SLOTS; ++i) {
        if (is_used(i) && slots[i].get_file_name() == file_name) return &slots[i];
    }
    return nullptr;
}

// The lowest free slot, or DLL_SLOTS when every slot is taken.
unsigned free_slot()
{
    unsigned slot = 0;
    while (slot < DLL_SLOTS && is_used(slot)) ++slot;
    return slot;
}

// A library beyond the slots is refused; the program goes on without it.
void report_no_slot(const dl_lib_t& library)
{
    error("[sys] Too many libraries in the system - can not add '%s'", library.get_file_name().c_str());
}

// Copies the registered library into the lowest free slot. When none is left (the
// plug-in's own registration may have taken the last one) the library is refused and
// unregistered again.
dl_lib_t* take_slot(dl_lib_t& loaded)
{
    const unsigned slot = free_slot();
    if (slot >= DLL_SLOTS) {
        report_no_slot(loaded);
        loaded.unregister();
        return nullptr;
    }
    used_mask |= 1u << slot;
    slots[slot] = loaded;
    return &slots[slot];
}

}  // namespace

dl_lib_t* dll_register(const string& name)
{
    // Set before anything is loaded, since take_slot may already have to unregister the new
    // library.
    dl_lib_t::set_release_hook(withdraw_module);
    dl_lib_t library(name);
    if (dl_lib_t* registered = find_by_file_name(library.get_file_name())) return registered;
    // Checked before loading, so a full registry never runs the plug-in's registration.
    if (free_slot() >= DLL_SLOTS) {
        report_no_slot(library);
        return nullptr;
    }
    if (!library.register_only()) return nullptr;
    return take_slot(library);
}

dl_lib_t* dll_register_and_execute(const string& name, unsigned mode, void* argument)
{
    dl_lib_t::set_release_hook(withdraw_module);
    dl_lib_t library(name);
    // Unlike dll_register, a known library is an error here: returning it would hide that nothing
    // was executed.
    if (find_by_file_name(library.get_file_name())) {
        error("[sys] Tried to register and execute library that is already registered - '%s'",
              library.get_file_name().c_str());
        return nullptr;
    }
    if (free_slot() >= DLL_SLOTS) {
        report_no_slot(library);
        return nullptr;
    }
    if (!library.register_and_execute(mode, argument)) return nullptr;
    return take_slot(library);
}

void* dll_handle(dl_lib_t* library)
{
    return library ? library->get_module() : dl_lib_t::get_main_handle();
}

void* dll_lookup_code(dl_lib_t* library, const string& symbol)
{
    if (!library) return os_library_symbol(static_cast<os_library*>(dl_lib_t::get_main_handle()), symbol.c_str());
    return library->lookup_code(symbol);
}

void* dll_lookup_data(dl_lib_t* library, const string& symbol)
{
    if (!library) return os_library_symbol(static_cast<os_library*>(dl_lib_t::get_main_handle()), symbol.c_str());
    return library->lookup_data(symbol);
}

void dll_ready_to_unload(void* module)
{
    if (!module) return;
    dl_lib_t* library = nullptr;
    for (unsigned i = 0; i < DLL_SLOTS && !library; ++i) {
        if (is_used(i) && slots[i].get_module() == module) library = &slots[i];
    }
    if (!library) {
        error("[sys] There is no library with supplied handle.");
        return;
    }
    // With duplicates skipped, the queue needs at most one entry per slot, so DLL_SLOTS entries
    // are enough.
    for (unsigned i = 0; i < unload_count; ++i) {
        if (unload_queue[i] == library) return;
    }
    if (unload_count < DLL_SLOTS) unload_queue[unload_count++] = library;
}

void dll_unload_pending()
{
    // The queue is taken first: an unregistering plug-in may report another module.
    dl_lib_t* queued[DLL_SLOTS];
    const unsigned count = unload_count;
    for (unsigned i = 0; i < count; ++i) queued[i] = unload_queue[i];
    unload_count = 0;
    for (unsigned i = 0; i < count; ++i) {
        dl_lib_t* library = queued[i];
        const int slot = dll_slot_of(library);
        // A module reported again while it unregisters lands in the next pass, when its slot may
        // already be free.
        if (slot < 0) continue;
        if (!library->unregister()) {
            error("[sys] Unregistration of the library '%s' failed.", library->get_file_name().c_str());
            // The queue was emptied above, so a library that refused is asked again only after its
            // module is reported again.
            continue;
        }
        // Freeing slot 2 turns a mask of 7 into 3. The slot is then overwritten, so it keeps
        // nothing of the released library.
        used_mask &= ~(1u << slot);
        *library = dl_lib_t();
    }
}

int dll_slot_of(const dl_lib_t* library)
{
    for (unsigned i = 0; i < DLL_SLOTS; ++i) {
        if (library == &slots[i] && is_used(i)) return static_cast<int>(i);
    }
    return -1;
}

unsigned dll_count()
{
    unsigned count = 0;
    for (unsigned i = 0; i < DLL_SLOTS; ++i) count += is_used(i) ? 1u : 0u;
    return count;
}

void* dll_module_of(std::initializer_list<const void*> addresses)
{
    // The order of the addresses is their priority: for a variable on the heap the first lookup
    // finds nothing, and the library holding its callback is taken instead.
    for (const void* address : addresses) {
        if (os_library* library = os_library_of_address(address)) return library;
    }
    return nullptr;
}

}  // namespace zelvo
