// The model layer's lock callbacks.
//
// Every model resource (model_resources.h) that is bound to its memory-manager item holds a
// lock on whatever the game gives here at start-up: the lock and unlock of the module's
// guard process, so that the module stays loaded while a model lives. Until they are given
// (and after they are taken back with nulls) binding and unbinding call nothing.
#pragma once

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

typedef void (*models_lock_fn)();

// Records the pair; either may be null.
void models_set_lock_callbacks(models_lock_fn lock, models_lock_fn unlock);
// Call the recorded lock and unlock; nothing when none is recorded.
void models_lock();
void models_unlock();

}  // namespace zelvo

#pragma GCC visibility pop
