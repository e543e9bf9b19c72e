/*
 * Keeps four start-up objects behind file-level pointers and replaces or destroys them as a group.
 * The allocation hooks are stored before the first object is created, and the dispatch slots are
 * filled last. Shutdown sets each pointer to null, so repeating it destroys nothing twice.
 */
#include "zxcore/init/zxcore_init.h"

#include "zxcore/init/startup_objects.h"
#include "zxcore/system/dispatch.h"

namespace zelvo {

namespace {

crc_initializer_t* crc_initializer = nullptr;
tmr_initializer_t* tmr_initializer = nullptr;
unit_tie_initializer_t* unit_tie_initializer = nullptr;
profiler_initializer_t* profiler_initializer = nullptr;

// Replaces a start-up object by a new one; a failed allocation leaves it missing.
template <class T>
void renew(T*& object)
{
    // The new constructor runs before the old destructor, so on a repeated start-up two objects of
    // one type exist for a moment.
    T* created = zx_create<T>();
    zx_destroy(object);
    object = created;
}

template <class T>
void take_down(T*& object)
{
    zx_destroy(object);
    object = nullptr;
}

}  // namespace

void zxcore_init(zxcore_alloc_fn new_fn, zxcore_alloc_fn new_vector_fn, zxcore_free_fn delete_fn,
                 zxcore_free_fn delete_vector_fn, uint32_t cpu_mode)
{
    zxcore_system_new = new_fn;
    zxcore_system_new_vector = new_vector_fn;
    zxcore_system_delete = delete_fn;
    zxcore_system_delete_vector = delete_vector_fn;

    renew(crc_initializer);
    renew(tmr_initializer);
    renew(unit_tie_initializer);
    renew(profiler_initializer);

    init_cpu_trampoline(cpu_mode, true);
}

void zxcore_shutdown()
{
    take_down(profiler_initializer);
    take_down(unit_tie_initializer);
    take_down(tmr_initializer);
    take_down(crc_initializer);
}

}  // namespace zelvo
