/*
 * Owns the render queues that effects draw through and the list of textures recomputed every
 * frame, both held in state shared by the functions here. The queues must be allocated before
 * shaderlib_set_effect_queue can point an effect at one. In a frame, shaderlib_update recomputes
 * the listed textures, and shaderlib_queue_render_and_flush then sorts, draws and empties the
 * queues in index order. Queue 0 is grouped by material, while the others are sorted by bias alone
 * and otherwise keep the order in which protos were queued.
 */
#include "game/render/shaderlib/shaderlib.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>

#include "game/engine_api.h"
#include "game/render/effects/generic/generic_effects.h"
#include "game/render/shaderlib/dynamic_texture.h"
#include "zxcore/collections/arrays/arrays_dyn.h"
#include "zxcore/collections/arrays/arrays_fixed.h"
#include "zxcore/log/message.h"
#include "zxcore/timing/profiler.h"
#include "zxcore/units/unit_bank.h"
#include "zxshared/effect/effect.h"
#include "zxshared/effect/effect_registry.h"
#include "zxshared/render/material.h"
#include "zxshared/render/r_proto.h"
#include "zxshared/render/r_queue.h"
#include "zxshared/resource/c_item_lock.h"

namespace zelvo {

namespace {

constexpr unsigned QUEUES = 3;
constexpr unsigned SORTED_BY_MATERIAL = 0;  // the queue sorted by bias, then material

// An entry may be null when its queue could not be made; the place is kept so that the later
// queues keep their indices.
array_fixed_t<r_queue_t*, SHADERLIB_QUEUE_CAPACITY> queues;
// The first updatable_count entries are in use and the rest are null. The textures belong to
// whoever added them.
dynamic_texture_t* updatables[SHADERLIB_UPDATABLE_CAPACITY] = {};
unsigned updatable_count = 0;
shaderlib_lock_fn lock_callback = nullptr;
shaderlib_lock_fn unlock_callback = nullptr;
// The merge sort's first halves; grown when a queue needs more, never shrunk, so steady
// frames allocate nothing.
array_dyn_t<r_proto_t*> merge_scratch;

// The queue bias of the proto's material, its data held while it is read; 0 without one.
int32_t bias_of(const r_proto_t* proto)
{
    c_item_lock_t held(proto->material);
    const material_t* material = static_cast<const material_t*>(held.get_data());
    return material ? material->queue_bias : 0;
}

// Lower bias first; equal biases by material item, the higher address first, so that the
// protos of one material end up together.
int compare_by_material(const void* a, const void* b)
{
    const r_proto_t* first = *static_cast<r_proto_t* const*>(a);
    const r_proto_t* second = *static_cast<r_proto_t* const*>(b);
    // Settles the common case of a shared material without holding its data twice.
    if (first->material == second->material) return 0;
    const int32_t first_bias = bias_of(first);
    const int32_t second_bias = bias_of(second);
    if (first_bias != second_bias) return first_bias < second_bias ? -1 : 1;
    // std::greater gives a consistent order for pointers to unrelated objects, which the plain
    // operator does not promise and a sort needs.
    return std::greater<const c_item_t*>()(first->material, second->material) ? -1 : 1;
}

// False for equal biases in both directions; merge_sort relies on that to stay stable.
bool is_after(const r_proto_t* a, const r_proto_t* b)
{
    return bias_of(a) > bias_of(b);
}

// Ascending by bias, stable; scratch holds at least n / 2 protos.
void merge_sort(r_proto_t** protos, unsigned n, r_proto_t** scratch)
{
    if (n < 2) return;
    // Sorted in place by swapping neighbours. Biases 3, 2, 1 become 2, 3, 1, then 2, 1, 3, then 1,
    // 2, 3.
    if (n <= 3) {
        // Strict comparisons only, so that equal biases keep their order.
        if (is_after(protos[0], protos[1])) std::swap(protos[0], protos[1]);
        if (n == 3) {
            if (is_after(protos[1], protos[2])) std::swap(protos[1], protos[2]);
            if (is_after(protos[0], protos[1])) std::swap(protos[0], protos[1]);
        }
        return;
    }
    const unsigned half = n / 2;
    // Both calls can use the same scratch, because the first is done with it before the second
    // starts and the copy below comes after both.
    merge_sort(protos, half, scratch);
    merge_sort(protos + half, n - half, scratch);
    // Only the first half needs saving. The write position cannot pass the unread part of the
    // second half, and what remains of the second half at the end is already in place. For n = 5
    // two protos are copied out and three stay.
    std::copy(protos, protos + half, scratch);
    unsigned from_first = 0;
    unsigned from_second = half;
    unsigned out = 0;
    while (from_first < half && from_second < n) {
        // On a tie the proto from the first half goes first, which keeps the queued order.
        if (is_after(scratch[from_first], protos[from_second])) {
            protos[out++] = protos[from_second++];
        } else {
            protos[out++] = scratch[from_first++];
        }
    }
    while (from_first < half) protos[out++] = scratch[from_first++];
}

void sort_queue(unsigned index, array_dyn_t<r_proto_t*>& protos)
{
    const unsigned n = protos.get_count();
    if (n < 2) return;
    if (index == SORTED_BY_MATERIAL) {
        // qsort may reorder equal elements, but here those are just protos of one material.
        std::qsort(protos.get_data(), n, sizeof(r_proto_t*), compare_by_material);
        return;
    }
    // Half the count is enough, since merge_sort saves only first halves. If the memory cannot be
    // had, the queue keeps its order and is still drawn.
    if (merge_scratch.get_count() < n / 2 && !merge_scratch.resize(n / 2)) {
        error("[r_effect] No memory to sort a render queue of %u protos; it is drawn unsorted.", n);
        return;
    }
    merge_sort(protos.get_data(), n, merge_scratch.get_data());
}

}  // namespace

void shaderlib_set_lock_callbacks(shaderlib_lock_fn lock, shaderlib_lock_fn unlock)
{
    lock_callback = lock;
    unlock_callback = unlock;
}

shaderlib_lock_fn shaderlib_get_lock_callback()
{
    return lock_callback;
}

shaderlib_lock_fn shaderlib_get_unlock_callback()
{
    return unlock_callback;
}

bool shaderlib_alloc_queues()
{
    // Goes on after a failure, so one missing queue does not cost the others; the result is true
    // only if none failed.
    bool all = true;
    for (unsigned i = 0; i < QUEUES; ++i) {
        r_queue_t* queue = gfx_queue_alloc();
        if (!queue) {
            error("[r_effect] Render queue %u of the shader library cannot be made.", queues.get_count());
            all = false;
        }
        if (!queues.append(queue)) {
            gfx_queue_free(queue);
            all = false;
        }
    }
    return all;
}

void shaderlib_free_queues()
{
    for (r_queue_t* queue : queues) {
        if (queue) gfx_queue_free(queue);
    }
    queues.clear();
    // Assigning an empty array gives up the memory that clearing the count might keep.
    merge_scratch = array_dyn_t<r_proto_t*>();
}

unsigned shaderlib_queue_count()
{
    return queues.get_count();
}

r_queue_t* shaderlib_get_queue(unsigned index)
{
    // Null can also mean a queue that could not be made, not just an index out of range.
    return index < queues.get_count() ? queues[index] : nullptr;
}

void shaderlib_startup()
{
    r_effect_register_directory(string("/effect/generic"));
    unit_bank_t* bank = engine_api_table.get_engine_ubank();
    if (!bank) {
        error("[r_effect] There is no engine class bank for the generic effects' classes.");
        return;
    }
    generic_effects_register(*bank);
}

void shaderlib_set_effect_queue(effect_u* effect, unsigned index)
{
    r_queue_t* queue = queues[index];  // reports an index past the queues
    // With an index past the queues the effect keeps the queue it had.
    if (index < queues.get_count() && effect) effect->queue = queue;
}

bool shaderlib_add_updatable(dynamic_texture_t* texture)
{
    if (!texture) return false;
    if (updatable_count >= SHADERLIB_UPDATABLE_CAPACITY) {
        error("[r_effect] The shader library updates at most %u textures; one more is refused.",
              SHADERLIB_UPDATABLE_CAPACITY);
        return false;
    }
    // Duplicates are not looked for: a texture added twice is updated twice a frame and has to be
    // removed twice.
    updatables[updatable_count++] = texture;
    return true;
}

void shaderlib_remove_updatable(dynamic_texture_t* texture)
{
    for (unsigned i = 0; i < updatable_count; ++i) {
        if (updatables[i] != texture) continue;
        // The last entry fills the gap, so the order is not kept: removing the first of A, B, C
        // leaves C, B. Only the first match goes, and a texture that is not listed changes
        // nothing.
        updatables[i] = updatables[--updatable_count];
        updatables[updatable_count] = nullptr;
        return;
    }
}

unsigned shaderlib_updatable_count()
{
    return updatable_count;
}

dynamic_texture_t* shaderlib_get_updatable(unsigned index)
{
    return index < updatable_count ? updatables[index] : nullptr;
}

void shaderlib_update(float time)
{
    profiler_sample_t sample("shaderlib_update");
    for (unsigned i = 0; i < updatable_count; ++i) updatables[i]->update(time);
}

void shaderlib_queue_render_and_flush(r_context_t* context)
{
    profiler_sample_t sample("shaderlib_queue_render_and_flush");
    for (unsigned i = 0; i < queues.get_count(); ++i) {
        r_queue_t* queue = queues[i];
        if (!queue) continue;
        sort_queue(i, queue->get_array());
        gfx_queue_render(context, queue);
        // Emptied right after drawing, so that the next frame's protos start from an empty queue.
        gfx_queue_flush(queue);
    }
    engine_api_table.gfx_vertex_stream(context, nullptr);
    engine_api_table.gfx_index_stream(context, nullptr);
}

}  // namespace zelvo
