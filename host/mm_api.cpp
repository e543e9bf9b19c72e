/*
 * Forwards a C interface to whichever memory manager is active. mm_set_active stores the manager
 * with its unit system and bank as plain pointers, without taking ownership, and the calls that
 * need a manager fetch it through running_manager, which reports an error when there is none.
 * Until a manager is set, those calls end there.
 */
#include "host/mm_api.h"

#include "host/mm_manager.h"
#include "zxcore/log/message.h"

namespace zelvo {

namespace {

mm_manager_t* active_manager = nullptr;
unit_system_t* engine_units = nullptr;
unit_bank_t* engine_bank = nullptr;

mm_manager_t* running_manager()
{
    if (!active_manager) error("[mem] The memory manager is not running.");
    return active_manager;
}

}  // namespace

void mm_set_active(mm_manager_t* manager, unit_system_t* units, unit_bank_t* bank)
{
    active_manager = manager;
    // Without a manager the units and bank are dropped too, whatever was passed, so the getters
    // below cannot hand out leftovers of a manager that has gone.
    engine_units = manager ? units : nullptr;
    engine_bank = manager ? bank : nullptr;
}

// Unlike running_manager, this reports no error, so it can be used to ask whether a manager is
// active.
mm_manager_t* mm_get_active()
{
    return active_manager;
}

void* mm_alloc_mem(size_t size)
{
    mm_manager_t* manager = running_manager();
    return manager ? manager->allocate_block(size, nullptr) : nullptr;
}

void mm_free_mem(void* block)
{
    // Tested before the manager is fetched, so freeing null stays silent even when no manager is
    // active.
    if (!block) return;
    if (mm_manager_t* manager = running_manager()) manager->free_block(block);
}

c_item_t* _mm_obtain_resource(unsigned type, const string& name, const unit_descriptor_t* descriptor, unsigned flags)
{
    mm_manager_t* manager = running_manager();
    return manager ? manager->obtain(type, name, descriptor, flags) : nullptr;
}

void _mm_hw_free_unreferenced(int hw_type, const unit_descriptor_t* descriptor)
{
    if (mm_manager_t* manager = running_manager()) manager->hw_free_unreferenced(hw_type, descriptor);
}

void _mm_mem_free_unreferenced(int hw_type, const unit_descriptor_t* descriptor)
{
    if (mm_manager_t* manager = running_manager()) manager->mem_free_unreferenced(hw_type, descriptor);
}

void _mm_hw_free_all(int hw_type, const unit_descriptor_t* descriptor)
{
    if (mm_manager_t* manager = running_manager()) manager->hw_free_all(hw_type, descriptor);
}

void _mm_mem_free_all(int hw_type, const unit_descriptor_t* descriptor)
{
    if (mm_manager_t* manager = running_manager()) manager->mem_free_all(hw_type, descriptor);
}

void _mm_remove_unreferenced(int hw_type, const unit_descriptor_t* descriptor)
{
    if (mm_manager_t* manager = running_manager()) manager->remove_unreferenced(hw_type, descriptor);
}

// Reads the stored pointer directly: with no active manager the caller gets null and no error
// message, and must check for it.
unit_system_t* get_engine_usystem()
{
    return engine_units;
}

unit_bank_t* get_engine_ubank()
{
    return engine_bank;
}

}  // namespace zelvo
