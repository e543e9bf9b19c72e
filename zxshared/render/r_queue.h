// Render queues and queue tables.
//
// A render queue (`r_queue_t`) is an ordered list of protos (r_proto.h) drawn together and
// then released. gfx_queue_proto puts a proto into the queue of its material's effect
// (effect.h: the effect's owner assigns its queue); the queue's owner reads and sorts the
// protos in place through the queue's array, renders the queue through a context, running
// every pass of each proto's effect, and then flushes it. A queue holds one reference on
// each proto it holds and keeps its storage across flushes, so steady frames allocate
// nothing.
//
// A queue table (`queue_table_t`) is a named set of up to 32 named queues rendered or
// cleared together; up to 4 tables exist, found by name. Tables and their registrations
// come from the host's system heap and point at their callers' names.
#pragma once

#include <cstdint>

#include "zxcore/collections/arrays/arrays_dyn.h"
#include "zxcore/strings/string.h"

namespace zelvo {

class r_context_t;
class r_proto_t;

class r_queue_t : public array_dyn_t<r_proto_t*> {
public:
    // Adds a reference to the proto, marks it queued and appends it. False when the queue
    // cannot grow (the proto is left as it was).
    bool append(r_proto_t* proto);
    // Draws the protos in order through context; the queue keeps them.
    void render(r_context_t* context);
    // Unmarks and releases every proto and empties the queue; the storage stays.
    void flush();
    // The protos, for reading and sorting in place.
    array_dyn_t<r_proto_t*>& get_array() { return *this; }
};

constexpr unsigned QUEUE_TABLE_MAX = 4;            // tables at once
constexpr unsigned QUEUE_TABLE_REGISTRATIONS = 32;  // queues a table

struct queue_table_entry_t {
    const char* name;  // the caller's
    int value;         // given at registration, kept for the caller
    r_queue_t* queue;
};

struct queue_table_t {
    const char* name;  // the caller's
    queue_table_entry_t* entries[QUEUE_TABLE_REGISTRATIONS];
    unsigned count;
};

// A new empty queue, or null when memory runs out.
r_queue_t* gfx_queue_alloc();
// Frees the queue and its storage without releasing its protos (flush first); null is
// ignored.
void gfx_queue_free(r_queue_t* queue);
// r_queue_t::append.
void gfx_queue_insert(r_queue_t* queue, r_proto_t* proto);
// Appends the proto to the render queue of its material's effect. Refused, with an error
// logged once in the proto's life: a null proto ("[gfx] Attempt to queue NULL proto.",
// every time), a proto without material data ("[gfx] The proto misses material."), without
// parameter packets ("[gfx] The proto misses parameter packets."), whose material has no
// effect or a dead one ("[gfx] The proto has no effect assigned."), or whose effect has no
// queue ("[gfx] The proto has effect without a rendering queue.").
void gfx_queue_proto(r_proto_t* proto);
// r_queue_t::render and r_queue_t::flush.
void gfx_queue_render(r_context_t* context, r_queue_t* queue);
void gfx_queue_flush(r_queue_t* queue);
// r_queue_t::get_array.
array_dyn_t<r_proto_t*>* gfx_queue_proto_array(r_queue_t* queue);

// A new empty table in the list of tables; null with an error when 4 tables exist or
// memory runs out.
queue_table_t* gfx_table_alloc(const char* name);
// Takes the table out of the list and frees it with its registrations; null is ignored.
void gfx_table_free(queue_table_t* table);
// The first listed table of that name (byte for byte), or null.
queue_table_t* gfx_table_get(const char* name);
// Registers the queue under name; false with an error when the table holds 32 already or
// memory runs out.
bool gfx_queue_register(queue_table_t* table, r_queue_t* queue, const char* name, int value);
// Removes every registration of the queue (the last registration takes each one's place);
// true.
bool gfx_queue_unregister(queue_table_t* table, r_queue_t* queue);
// The queue of the first registration of that name in table, or null.
r_queue_t* gfx_queue_get(const char* name, queue_table_t* table);
// The same over the tables in list order; null with "Missing queue !" when none has it.
r_queue_t* gfx_queue_get(const char* name);
// Renders, or flushes, each registered queue in registration order.
void gfx_table_render(queue_table_t* table, r_context_t* context);
void gfx_table_clear(queue_table_t* table);

// Holds the items of the proto's packets (vertex packet 0, 1, then the index packet) while
// it is drawn: each is loaded when it is not resident and fixed; one that cannot be loaded
// is left alone. shd_unlock_proto releases what the lock fixed, in reverse order.
void shd_lock_proto(r_proto_t* proto);
void shd_unlock_proto(r_proto_t* proto);

}  // namespace zelvo
