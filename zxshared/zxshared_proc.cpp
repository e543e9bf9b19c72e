#include "zxshared/zxshared_proc.h"

#include "zxshared/entity/eblock.h"
#include "zxshared/host_api/host_api.h"

namespace zelvo {

namespace {

zxshared_proc_t* running_proc = nullptr;

}  // namespace

// The library's loaders join here with their resource classes, registered in the order
// ".esc", ".font", ".mat", ".def", ".tobj", ".rfx", ".ts".
zxshared_proc_t::zxshared_proc_t() : dlguard_proc_t(nullptr)
{
    running_proc = this;
    if (host_api::process_mm_lock) host_api::process_mm_lock();
    entity_loader_register();
}

zxshared_proc_t::~zxshared_proc_t()
{
    if (running_proc == this) running_proc = nullptr;
}

void zxshared_proc_t::handler()
{}

// While waiting for its locks (life state 2) the process frees, every frame, what nobody
// references of the library's classes, every hardware type: entity structures and the
// entity classes (memory copies, then items), then fonts, texture objects, materials,
// definitions, effects and texture states (hardware copies, memory copies, then items).
// Dead (3), it unregisters the loaders in the order ".tobj", ".def", ".mat", ".font",
// ".esc", ".ts", ".rfx" and lets the memory manager's process go.
void zxshared_proc_t::system()
{
    if (life_state == LIFE_WAITING_LOCKS) entity_loader_purge();
    if (life_state == LIFE_DEAD) {
        entity_loader_unregister();
        if (host_api::process_mm_unlock) host_api::process_mm_unlock();
    }
    dlguard_proc_t::system();
}

zxshared_proc_t* zxshared_get_proc()
{
    return running_proc;
}

}  // namespace zelvo
