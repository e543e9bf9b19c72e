// The shader library: the game's render queues and its per-frame textures.
//
// The game's effects put their protos into three render queues: queue 0 (the default),
// queue 1 and queue 2, drawn in that order, so everything in queue 1 is drawn after queue
// 0 and queue 2 last. Once per rendered view, after all its protos are queued, the
// controller calls shaderlib_queue_render_and_flush: queue 0 is sorted by its materials'
// queue bias and then by material, so that each material's protos are drawn together;
// queues 1 and 2 are sorted by bias keeping the submission order of equal biases (blended
// geometry); each queue is drawn and emptied. The library also keeps up to 16 dynamic
// textures that the module guard advances once a frame (shaderlib_update).
//
// Life: dl_register records the guard's lock pair and allocates the queues; the guard's
// construction runs shaderlib_startup; the guard's shutdown frees the queues. The library
// is module-wide state; there is one per game module.
#pragma once

namespace zelvo {
class effect_u;
class r_context_t;
class r_queue_t;
}  // namespace zelvo

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class dynamic_texture_t;

constexpr unsigned SHADERLIB_QUEUE_CAPACITY = 20;
constexpr unsigned SHADERLIB_UPDATABLE_CAPACITY = 16;

typedef void (*shaderlib_lock_fn)();

// Records the functions that lock and unlock the module guard. The library does not call
// them: its callers hold the guard themselves.
void shaderlib_set_lock_callbacks(shaderlib_lock_fn lock, shaderlib_lock_fn unlock);
shaderlib_lock_fn shaderlib_get_lock_callback();
shaderlib_lock_fn shaderlib_get_unlock_callback();

// Appends three new empty queues (gfx_queue_alloc) as queues 0, 1 and 2. False, with an
// error, when one cannot be made (the slot stays empty; the others are kept).
bool shaderlib_alloc_queues();
// Frees every queue that is set (gfx_queue_free) and empties the list.
void shaderlib_free_queues();
// The number of queue slots, and a slot's queue (null: an empty slot or past the end).
unsigned shaderlib_queue_count();
r_queue_t* shaderlib_get_queue(unsigned index);

// Registers the effect directory "/effect/generic" and the generic effects' classes (the
// UI's effect, pass and packet, then the dry effect's; game/render/effects/generic) in the
// engine's class bank.
void shaderlib_startup();

// Makes queue index the effect's render queue. An index past the queues is refused with
// the array's boundary report and the effect keeps its queue.
void shaderlib_set_effect_queue(effect_u* effect, unsigned index);

// Appends a texture to the update list. False, with an error and the list unchanged, when
// the list holds 16 already (or texture is null).
bool shaderlib_add_updatable(dynamic_texture_t* texture);
// Removes the first entry of texture (the last entry takes its place); nothing when it is
// not listed.
void shaderlib_remove_updatable(dynamic_texture_t* texture);
// The listed textures, in update order.
unsigned shaderlib_updatable_count();
dynamic_texture_t* shaderlib_get_updatable(unsigned index);
// Calls update with the time (seconds) on every listed texture, in list order.
void shaderlib_update(float time);

// Sorts, draws through context and empties each queue in index order (an empty slot is
// passed over), then unbinds the context's vertex and index streams.
void shaderlib_queue_render_and_flush(r_context_t* context);

}  // namespace zelvo

#pragma GCC visibility pop
