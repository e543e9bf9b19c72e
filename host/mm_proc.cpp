/*
 * Runs the memory manager as a scheduler process that owns the manager, its one pool, and the unit
 * bank and unit system. The constructor builds these in dependency order, sizes and reserves the
 * pool, and then publishes manager, units and bank through mm_set_active. During shutdown system()
 * frees unreferenced resources until the locks are gone or its passes run out. The destructor then
 * takes everything down, handing the pool back only after the manager has dropped it.
 */
#include "host/mm_proc.h"

#include <cstdlib>

#include "host/mem_sys.h"
#include "host/mm_api.h"
#include "host/mm_commands.h"
#include "host/mm_dump.h"
#include "host/mm_loaders.h"
#include "host/process_list.h"
#include "platform/os/os_vmem.h"
#include "zxcore/log/message.h"
#include "zxcore/units/unit_bank.h"
#include "zxcore/units/unit_system.h"

namespace zelvo {

namespace {

mm_mem_info_fn mem_info_source = nullptr;

unit_bank_t* create_bank()
{
    return new unit_bank_t();
}

unit_system_t* create_units(unit_bank_t* bank)
{
    return bank ? new unit_system_t(*bank) : nullptr;
}

}  // namespace

// Divides before multiplying so that a huge total cannot overflow, and adds the remainder's share
// to keep the result exact: 11 gives 3 * 2 + 2 * 2 / 3 = 7, the same as 22 / 3. The cap is applied
// while the value is still 64 bits wide, so the cast to size_t loses nothing.
size_t mm_pool_size_for(uint64_t total_physical)
{
    const uint64_t size = total_physical / 3 * 2 + total_physical % 3 * 2 / 3;
    return size > MM_POOL_MAX ? MM_POOL_MAX : size_t(size);
}

// Only the constructor reads the source, so it has to be set before mm_proc_start to have an
// effect.
void mm_set_mem_info_source(mm_mem_info_fn source)
{
    mem_info_source = source;
}

// The initialisers rely on the declaration order of the members: the unit system needs the bank,
// and the manager needs the unit system.
mm_proc_t::mm_proc_t() : vprocess_t(0), bank_(create_bank()), units_(create_units(bank_)), manager_(units_)
{
    set_name("mm");
    if (!units_) zelvo::error("[mem] no memory for the engine unit system");
    size_t total_physical = 0, available_physical = 0, total_virtual = 0, available_virtual = 0;
    (mem_info_source ? mem_info_source : &mem_info)(&total_physical, &available_physical, &total_virtual,
                                                    &available_virtual);
    message("physical memory detected (%zuK/%zuK)", total_physical / 1024, available_physical / 1024);
    message("virtual memory detected (%zuK/%zuK)", total_virtual / 1024, available_virtual / 1024);
    pool_size_ = mm_pool_size_for(total_physical);
    reserve_pool();
    manager_.add_pool(pool_memory_, pool_size_);
    mm_set_active(&manager_, units_, bank_);
    if (bank_) plain_u::register_class(*bank_);
    mm_register_loader(&mm_fallback_loader());
    mm_commands_register();
}

// Reserves the pool, 16 MiB less after each refusal; ends the program below 32 MiB.
void mm_proc_t::reserve_pool()
{
    // From the 150 MiB cap the sizes tried are 150, 134, 118, 102, 86, 70, 54 and 38 MiB, each
    // first as virtual memory and then from malloc. A machine with less than 48 MiB starts below
    // the minimum, so the loop is skipped and the program ends.
    while (pool_size_ >= MM_POOL_MIN) {
        message("Trying to allocate memory pool (%uK)", unsigned(pool_size_ / 1024));
        int error_code = 0;
        pool_memory_ = os_vmem_commit(pool_size_, &error_code);
        if (pool_memory_) return;
        error("Virtual memory allocation failed... error code %d", error_code);
        message("Using malloc fallback.");
        pool_memory_ = std::malloc(pool_size_);
        if (pool_memory_) {
            is_pool_from_malloc_ = true;
            return;
        }
        pool_size_ -= MM_POOL_STEP;
    }
    error("Memory allocation failed.");
    std::exit(-1);
}

mm_proc_t::~mm_proc_t()
{
    mm_commands_unregister();
    mm_unregister_loader(&mm_fallback_loader());
    manager_.hw_free_all(-1, nullptr);
    manager_.mem_free_all(-1, nullptr);
    manager_.remove_unreferenced(-1, nullptr);
    manager_.remove_unreferenced(-1, nullptr);
    manager_.remove_pool(pool_memory_);
    // The pool must go back to the allocator it came from; pool_size_ still holds the size that
    // succeeded, which the release of virtual memory needs.
    if (is_pool_from_malloc_)
        std::free(pool_memory_);
    else
        os_vmem_release(pool_memory_, pool_size_);
    // The manager_ member is destroyed only after this body, so its items are destroyed by hand
    // while the unit system and the bank still exist.
    manager_.destroy_all();
    mm_set_active(nullptr, nullptr, nullptr);
    delete units_;
    delete bank_;
}

void mm_proc_t::system()
{
    // Outside the wait for locks this does nothing, which also keeps the message below from
    // repeating once the state is LIFE_DEAD.
    if (life_state != LIFE_WAITING_LOCKS) return;
    manager_.hw_free_unreferenced(-1, &plain_u::unit_descriptor);
    manager_.mem_free_unreferenced(-1, &plain_u::unit_descriptor);
    manager_.remove_unreferenced(-1, &plain_u::unit_descriptor);
    manager_.hw_free_unreferenced(-1, nullptr);
    manager_.mem_free_unreferenced(-1, nullptr);
    manager_.remove_unreferenced(-1, nullptr);
    // The count rises before the comparison, so passes 1 to 100 return here and pass 101 gives up,
    // but only if something still holds a lock.
    if (++shutdown_passes_ <= MM_SHUTDOWN_PASSES || lock_count == 0) return;
    mm_dump(manager_, MM_DUMP_ITEMS, false);
    zelvo::error("[mem] Number of safe iterations exceeded, aborting...");
    life_state = LIFE_DEAD;
}

void mm_proc_start()
{
    mm_proc_t* process = new mm_proc_t();
    if (!process) {
        error("[mem] no memory for the memory manager's process");
        return;
    }
    process_add(process, nullptr);
}

}  // namespace zelvo
