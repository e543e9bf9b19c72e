/*
 * Forwards lock and unlock requests to one module-wide pair of function pointers.
 */
#include "game/model/model_lock.h"

namespace zelvo {

namespace {

models_lock_fn lock_callback = nullptr;
models_lock_fn unlock_callback = nullptr;

}  // namespace

void models_set_lock_callbacks(models_lock_fn lock, models_lock_fn unlock)
{
    // Replacing the pair while a lock is held sends its unlock to the new function.
    lock_callback = lock;
    unlock_callback = unlock;
}

void models_lock()
{
    if (lock_callback) lock_callback();
}

void models_unlock()
{
    if (unlock_callback) unlock_callback();
}

}  // namespace zelvo
