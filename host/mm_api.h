// The memory manager's exported C API.
//
// The functions act on the active manager: the one of the running "mm" process
// (mm_proc.h), which sets it at its creation and clears it at its destruction. While no
// manager is active they refuse with "[mem] The memory manager is not running." and give
// null or do nothing. Request types and flags are those of mm_manager_t::obtain.
#pragma once

#include <cstddef>

#include "zxcore/strings/string.h"
#include "zxcore/units/unit_descriptor.h"
#include "zxshared/resource/c_item.h"

namespace zelvo {

class mm_manager_t;
class unit_bank_t;
class unit_system_t;

extern "C" {

// An anonymous block of size bytes from the pool, or null.
void* mm_alloc_mem(size_t size);
// Returns a block of mm_alloc_mem; null is ignored, anything else that is no used block of
// the pool is refused with an error.
void mm_free_mem(void* block);
// The item of a resource (mm_manager_t::obtain), or null.
c_item_t* _mm_obtain_resource(unsigned type, const string& name, const unit_descriptor_t* descriptor, unsigned flags);
// The free operations: hw_type -1 selects every hardware type, a null descriptor every
// class (mm_manager.h).
void _mm_hw_free_unreferenced(int hw_type, const unit_descriptor_t* descriptor);
void _mm_mem_free_unreferenced(int hw_type, const unit_descriptor_t* descriptor);
void _mm_hw_free_all(int hw_type, const unit_descriptor_t* descriptor);
void _mm_mem_free_all(int hw_type, const unit_descriptor_t* descriptor);
void _mm_remove_unreferenced(int hw_type, const unit_descriptor_t* descriptor);
// The engine's unit system and class bank, in which the host creates its units and
// resources; null while the "mm" process does not run.
unit_system_t* get_engine_usystem();
unit_bank_t* get_engine_ubank();

}  // extern "C"

// Makes manager (null: none) the active manager, with the engine's unit system and bank.
void mm_set_active(mm_manager_t* manager, unit_system_t* units, unit_bank_t* bank);
// The active manager, or null.
mm_manager_t* mm_get_active();

}  // namespace zelvo
