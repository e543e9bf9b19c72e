/*
 * Draws queued protos in list order, giving the host the state of each pass between a statechange
 * pair and then issuing the draw. gfx_queue_proto checks a proto and appends it to the queue of
 * its effect, which takes a reference and sets a flag; flush gives both back, so a frame inserts,
 * renders and then flushes. Tables group queues under names and sit in one small file-wide array,
 * which the lookup by name alone searches in creation order. The packet helpers hold a proto's
 * items fixed around its drawing and serve the shd_ functions too.
 */
#include "zxshared/render/r_queue.h"

#include <cstring>
#include <new>

#include "zxcore/log/message.h"
#include "zxshared/effect/effect.h"
#include "zxshared/host_api/host_api.h"
#include "zxshared/render/material.h"
#include "zxshared/render/r_packet.h"
#include "zxshared/render/r_proto.h"
#include "zxshared/resource/c_item_lock.h"

namespace zelvo {

namespace {

// The first table_count slots hold the live tables without gaps, oldest first; the rest are null.
queue_table_t* tables[QUEUE_TABLE_MAX] = {};
unsigned table_count = 0;

// A packet's item lies in its first word.
c_item_t* packet_item(const r_packet_t* packet)
{
    return packet ? reinterpret_cast<c_item_t*>(packet->host_word) : nullptr;
}

// The packet items of a proto in locking order: vertex packet 0, 1, the index packet.
void packet_items(const r_proto_t* proto, c_item_t* (&items)[3])
{
    items[0] = packet_item(proto->vpacket[0]);
    items[1] = packet_item(proto->vpacket[1]);
    items[2] = packet_item(proto->ipacket);
}

// Fixes the packet items; a bit for each item fixed.
unsigned lock_packets(const r_proto_t* proto)
{
    c_item_t* items[3];
    packet_items(proto, items);
    unsigned fixed = 0;
    for (unsigned i = 0; i < 3; ++i) {
        if (!items[i]) continue;
        // An unchanged fix count means the item could not be fixed; its bit stays clear, so
        // unlock_packets does not undo a fix that was never made. With items 0 and 2 fixed the
        // result is binary 101, that is 5.
        const unsigned before = items[i]->fix_count;
        c_item_fix(items[i]);
        if (items[i]->fix_count != before) fixed |= 1u << i;
    }
    return fixed;
}

void unlock_packets(const r_proto_t* proto, unsigned fixed)
{
    c_item_t* items[3];
    packet_items(proto, items);
    // Walks i through 2, 1, 0. The decrement sits in the test because i is unsigned and could
    // never be seen below zero.
    for (unsigned i = 3; i-- > 0;) {
        if (items[i] && (fixed & (1u << i))) c_item_unlock(items[i]);
    }
}

// Logs a queuing error once in the proto's life.
void report(r_proto_t* proto, const char* text)
{
    // The bit is shared by both report functions and, in the header, by R_PROTO_FIBRE_WARNED, so
    // whichever message comes first silences the later ones for this proto.
    if (proto->flags & R_PROTO_QUEUE_ERROR_REPORTED) return;
    error("%s", text);
    proto->flags |= R_PROTO_QUEUE_ERROR_REPORTED;
}

// A proto whose material item holds no material (a file of another kind) is neither
// queued nor drawn.
void report_not_material(r_proto_t* proto)
{
    if (proto->flags & R_PROTO_QUEUE_ERROR_REPORTED) return;
    error("[gfx] The proto's material '%s' is not a material.", proto->material->get_name());
    proto->flags |= R_PROTO_QUEUE_ERROR_REPORTED;
}

// Calls the host functions without testing them; render has done so before it gets here. The
// packet items stay fixed until the last pass has drawn.
void draw(r_context_t* context, r_proto_t* proto, effect_u* effect)
{
    const unsigned fixed = lock_packets(proto);
    for (auto& pass : effect->passes) {
        host_api::gfx_begin_statechange(context);
        pass->pre_parametrize(*proto);
        pass->vertex_state_set(context, proto);
        pass->vertex_state_parametrize(context, proto);
        pass->fragment_state_set(context, proto);
        pass->fragment_state_parametrize(context, proto);
        pass->render_state_set(context, proto);
        pass->render_state_parametrize(context, proto);
        pass->texture_state_set(context, proto);
        pass->texture_state_parametrize(context, proto);
        host_api::gfx_end_statechange(context);
        host_api::gfx_draw(context, proto->draw_value);
    }
    unlock_packets(proto, fixed);
}

bool has_drawing_functions()
{
    return host_api::gfx_begin_statechange && host_api::gfx_end_statechange && host_api::gfx_draw;
}

}  // namespace

bool r_queue_t::append(r_proto_t* proto)
{
    // The qualified call reaches the base class append; unqualified it would call itself. The
    // reference and the flag come only after the list has grown, so a failed append changes
    // nothing on the proto.
    if (!array_dyn_t<r_proto_t*>::append(proto)) return false;
    proto->add_ref();
    proto->flags |= R_PROTO_QUEUED;
    return true;
}

void r_queue_t::render(r_context_t* context)
{
    // An empty queue returns without the error, even when the host has no drawing functions.
    if (count && !has_drawing_functions()) {
        error("[gfx] The queue is not drawn: the host has no drawing functions.");
        return;
    }
    for (unsigned i = 0; i < count; ++i) {
        r_proto_t* proto = data[i];
        c_item_t* material_item = proto->material;
        if (!material_item) continue;
        if (!is_material_item(material_item)) {
            report_not_material(proto);
            continue;
        }
        // Keeps the item alive for the whole drawing, should the proto's own reference go
        // meanwhile. It is dropped after the unlock, since the last release could take the item
        // away.
        material_item->add_ref();
        const material_t* material = static_cast<const material_t*>(c_item_lock(material_item));
        if (material) {
            // A material without an effect draws nothing, but its lock still has to be undone.
            if (material->effect) draw(context, proto, material->effect);
            c_item_unlock(material_item);
        }
        material_item->release();
    }
}

void r_queue_t::flush()
{
    for (unsigned i = 0; i < count; ++i) {
        r_proto_t* proto = data[i];
        // The flag is cleared before the release, because that may be the last reference and hand
        // the proto back to its pool.
        proto->flags &= ~R_PROTO_QUEUED;
        proto->release();
    }
    count = 0;
}

r_queue_t* gfx_queue_alloc()
{
    return new (std::nothrow) r_queue_t();
}

void gfx_queue_free(r_queue_t* queue)
{
    delete queue;
}

void gfx_queue_insert(r_queue_t* queue, r_proto_t* proto)
{
    queue->append(proto);
}

void gfx_queue_proto(r_proto_t* proto)
{
    if (!proto) {
        error("[gfx] Attempt to queue NULL proto.");
        return;
    }
    // The kind is checked before the data is read as a material_t. The null test comes first
    // because report_not_material reads the item's name.
    if (proto->material && !is_material_item(proto->material)) return report_not_material(proto);
    c_item_lock_t access(proto->material);
    const material_t* material = static_cast<const material_t*>(access.get_data());
    if (!material) return report(proto, "[gfx] The proto misses material.");
    if (!proto->parameter_packets) return report(proto, "[gfx] The proto misses parameter packets.");
    effect_u* effect = material->effect;
    if (!effect || !effect->is_alive()) return report(proto, "[gfx] The proto has no effect assigned.");
    if (!effect->queue) return report(proto, "[gfx] The proto has effect without a rendering queue.");
    // The effect is reached through the material's data, so the queue is read while the lock is
    // held; after that only the queue pointer is needed.
    r_queue_t* queue = effect->queue;
    access.release();
    queue->append(proto);
}

void gfx_queue_render(r_context_t* context, r_queue_t* queue)
{
    queue->render(context);
}

void gfx_queue_flush(r_queue_t* queue)
{
    queue->flush();
}

array_dyn_t<r_proto_t*>* gfx_queue_proto_array(r_queue_t* queue)
{
    return &queue->get_array();
}

queue_table_t* gfx_table_alloc(const char* name)
{
    if (table_count == QUEUE_TABLE_MAX) {
        error("[gfx] The queue table '%s' is refused: %u tables exist already.", name, QUEUE_TABLE_MAX);
        return nullptr;
    }
    if (!host_api::mem_sys_calloc) {
        error("[gfx] The queue table '%s' can not be had: the host has no mem_sys_calloc.", name);
        return nullptr;
    }
    queue_table_t* table = static_cast<queue_table_t*>(host_api::mem_sys_calloc(sizeof(queue_table_t)));
    if (!table) return nullptr;
    // Only the name is set: count 0 and null entries rest on the memory being handed over zeroed.
    // The name is not copied and must outlive the table.
    table->name = name;
    tables[table_count++] = table;
    return table;
}

void gfx_table_free(queue_table_t* table)
{
    if (!table) return;
    for (unsigned i = 0; i < table_count; ++i) {
        if (tables[i] != table) continue;
        // The list keeps its order.
        for (unsigned j = i + 1; j < table_count; ++j) tables[j - 1] = tables[j];
        // Clears the slot left over at the end: freeing B from A, B, C leaves A, C, null.
        tables[--table_count] = nullptr;
        break;
    }
    // Only the registrations are freed; the queues they point at stay with their owners.
    for (unsigned i = 0; i < table->count; ++i) host_api::mem_sys_free(table->entries[i]);
    host_api::mem_sys_free(table);
}

queue_table_t* gfx_table_get(const char* name)
{
    for (unsigned i = 0; i < table_count; ++i) {
        if (std::strcmp(tables[i]->name, name) == 0) return tables[i];
    }
    return nullptr;
}

bool gfx_queue_register(queue_table_t* table, r_queue_t* queue, const char* name, int value)
{
    if (table->count == QUEUE_TABLE_REGISTRATIONS) {
        error("[gfx] The queue '%s' is refused: the table '%s' holds %u queues already.", name, table->name,
              QUEUE_TABLE_REGISTRATIONS);
        return false;
    }
    auto* entry = static_cast<queue_table_entry_t*>(
        host_api::mem_sys_alloc ? host_api::mem_sys_alloc(sizeof(queue_table_entry_t)) : nullptr);
    // A host without mem_sys_alloc ends here too, as if memory had run out.
    if (!entry) {
        error("[gfx] The queue '%s' can not be registered: no memory.", name);
        return false;
    }
    entry->name = name;
    entry->value = value;
    entry->queue = queue;
    table->entries[table->count++] = entry;
    return true;
}

bool gfx_queue_unregister(queue_table_t* table, r_queue_t* queue)
{
    unsigned i = 0;
    while (i < table->count) {
        queue_table_entry_t* entry = table->entries[i];
        if (entry->queue == queue) {
            // The last entry fills the gap, which can change the rendering order. Removing Q from
            // Q, R, Q first moves the last Q to slot 0, then R, and leaves just R.
            table->entries[i] = table->entries[--table->count];
            table->entries[table->count] = nullptr;
            host_api::mem_sys_free(entry);
            // The registration moved here is looked at as well.
            continue;
        }
        ++i;
    }
    return true;
}

r_queue_t* gfx_queue_get(const char* name, queue_table_t* table)
{
    for (unsigned i = 0; i < table->count; ++i) {
        if (std::strcmp(table->entries[i]->name, name) == 0) return table->entries[i]->queue;
    }
    return nullptr;
}

r_queue_t* gfx_queue_get(const char* name)
{
    for (unsigned i = 0; i < table_count; ++i) {
        if (r_queue_t* queue = gfx_queue_get(name, tables[i])) return queue;
    }
    error("Missing queue !");
    return nullptr;
}

void gfx_table_render(queue_table_t* table, r_context_t* context)
{
    // A queue registered twice in the table is rendered twice.
    for (unsigned i = 0; i < table->count; ++i) table->entries[i]->queue->render(context);
}

void gfx_table_clear(queue_table_t* table)
{
    for (unsigned i = 0; i < table->count; ++i) table->entries[i]->queue->flush();
}

void shd_lock_proto(r_proto_t* proto)
{
    // The bits are not kept; shd_unlock_proto works them out again from the items.
    lock_packets(proto);
}

void shd_unlock_proto(r_proto_t* proto)
{
    // What the lock fixed: the items it could make resident, which stay so while fixed.
    c_item_t* items[3];
    packet_items(proto, items);
    unsigned fixed = 0;
    for (unsigned i = 0; i < 3; ++i) {
        if (items[i] && items[i]->is_resident() && items[i]->fix_count > 0) fixed |= 1u << i;
    }
    unlock_packets(proto, fixed);
}

}  // namespace zelvo
