// The memory manager's process "mm".
//
// Created by the engine's start-up before the libraries load and added without a parent,
// the process owns the memory manager (mm_manager.h), its one large pool and the engine's
// unit bank and unit system, and makes them the active ones of the exported API
// (mm_api.h). At its creation it asks the system for its memory status, reserves the pool
// (two thirds of the physical memory, at most 150 MiB; 16 MiB less at each refusal, from
// the system's virtual memory or else the C runtime's heap) and registers the console
// commands (mm_commands.h); the program ends with exit code -1 when not even 32 MiB can be
// had.
//
// Resource units lock the process while they are bound, so it does not die while
// resources exist. It registers the fall-back loader (mm_loaders.h) at its creation and
// unregisters it at its destruction. In every frame of its shutdown (life state 2) it frees
// the plain resources that nobody references, then the hardware copies and the data of
// every unreferenced item of every type and class, and removes the unreferenced items
// that hold neither; when that has not let it die after 100 passes, it dumps the items
// that are left, logs "[mem] Number of safe iterations exceeded, aborting..." once and
// dies all the same. Its destruction unloads everything, removes the pool (a pool still in
// use is shown with the block dump), destroys the items that are still held and deletes the unit system
// and bank.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/mm_manager.h"
#include "zxshared/process/vprocess.h"

namespace zelvo {

class unit_bank_t;
class unit_system_t;

constexpr size_t MM_POOL_MAX = 150u * 1024u * 1024u;  // bytes
constexpr size_t MM_POOL_MIN = 32u * 1024u * 1024u;   // bytes
constexpr size_t MM_POOL_STEP = 16u * 1024u * 1024u;  // bytes less after a refusal
constexpr unsigned MM_SHUTDOWN_PASSES = 100;          // passes before the shutdown gives up

// Where the process learns the machine's memory (mem_info's form).
typedef void (*mm_mem_info_fn)(size_t* total_physical, size_t* available_physical, size_t* total_virtual,
                               size_t* available_virtual);

// Priority 0, named "mm". Owned by the scheduler, which deletes it once it has died.
class mm_proc_t : public vprocess_t {
public:
    mm_proc_t();
    ~mm_proc_t() override;
    void system() override;

    mm_manager_t& get_manager() { return manager_; }

private:
    void reserve_pool();

    unit_bank_t* bank_;
    unit_system_t* units_;
    mm_manager_t manager_;
    void* pool_memory_ = nullptr;
    size_t pool_size_ = 0;
    bool is_pool_from_malloc_ = false;
    unsigned shutdown_passes_ = 0;
};

// Creates the process and adds it without a parent (the program ends when no pool can be
// had).
void mm_proc_start();

// The pool size for a machine with total_physical bytes: two thirds, at most MM_POOL_MAX.
size_t mm_pool_size_for(uint64_t total_physical);

// Replaces mem_info as the process's source of the memory status; null restores it.
void mm_set_mem_info_source(mm_mem_info_fn source);

}  // namespace zelvo
