#include "zxshared/zxshared_proc.h"

#include "zxshared/def/def_unit.h"
#include "zxshared/effect/effect_registry.h"
#include "zxshared/effect/rfx_unit.h"
#include "zxshared/effect/t_state.h"
#include "zxshared/entity/eblock.h"
#include "zxshared/font/font_unit.h"
#include "zxshared/host_api/host_api.h"
#include "zxshared/render/material_unit.h"
#include "zxshared/render/texobj.h"

namespace zelvo {

namespace {

zxshared_proc_t* running_proc = nullptr;

// Frees what nobody references of a resource class: hardware copies, memory copies, then
// the items.
void free_unreferenced(const unit_descriptor_t* descriptor)
{
    if (host_api::_mm_hw_free_unreferenced) host_api::_mm_hw_free_unreferenced(-1, descriptor);
    if (host_api::_mm_mem_free_unreferenced) host_api::_mm_mem_free_unreferenced(-1, descriptor);
    if (host_api::_mm_remove_unreferenced) host_api::_mm_remove_unreferenced(-1, descriptor);
}

}  // namespace

// The library's loaders join here with their resource classes, registered in the order
// ".esc", ".font", ".mat", ".def", ".tobj", ".rfx", ".ts"; then the effect registry starts.
zxshared_proc_t::zxshared_proc_t() : dlguard_proc_t(nullptr)
{
    running_proc = this;
    if (host_api::process_mm_lock) host_api::process_mm_lock();
    entity_loader_register();
    font_register_loader();
    mat_register_loader();
    def_loader_register();
    tobj_register_loader();
    rfx_register_loader();
    t_state_register_loader();
    r_effect_registry_start();
}

zxshared_proc_t::~zxshared_proc_t()
{
    if (running_proc == this) running_proc = nullptr;
}

void zxshared_proc_t::handler()
{}

// Asked to shut down (life state 1), the process deletes the effect registry with its
// effects. While waiting for its locks (life state 2) it frees, every frame, what nobody
// references of the library's classes, every hardware type: entity structures and the
// entity classes (memory copies, then items), then fonts, texture objects, materials,
// definitions, effects and texture states (hardware copies, memory copies, then items).
// Dead (3), it unregisters the loaders in the order ".tobj", ".def", ".mat", ".font",
// ".esc", ".ts", ".rfx" and lets the memory manager's process go.
void zxshared_proc_t::system()
{
    switch (life_state) {
    case LIFE_SHUTDOWN:
        r_effect_registry_stop();
        break;
    case LIFE_WAITING_LOCKS:
        entity_loader_purge();
        font_free_unreferenced();
        tobj_free_unreferenced();
        mat_free_unreferenced();
        free_unreferenced(&def_u::unit_descriptor);
        rfx_free_unreferenced();
        t_state_free_unreferenced();
        break;
    case LIFE_DEAD:
        tobj_unregister_loader();
        def_loader_unregister();
        mat_unregister_loader();
        font_unregister_loader();
        entity_loader_unregister();
        t_state_unregister_loader();
        rfx_unregister_loader();
        if (host_api::process_mm_unlock) host_api::process_mm_unlock();
        break;
    }
    dlguard_proc_t::system();
}

zxshared_proc_t* zxshared_get_proc()
{
    return running_proc;
}

}  // namespace zelvo
