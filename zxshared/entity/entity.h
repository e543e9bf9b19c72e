// Entities that run.
//
// entity_t is the entity of a live block: an entity process (entity_proc.h) initialises it
// level by level, calls its handler and then its pin output once a frame while it is
// awake, and destroys it level by level when its block is torn down. Its levels come from
// level lists: a class's list names the levels it needs and chains to its base class's
// list, and the process runs the distinct levels of the whole chain in ascending order.
// Every rule of entity_base.h holds (no pointers into itself, nothing that a byte copy
// cannot move).
#pragma once

#include <cstdarg>
#include <cstdint>

#include "zxshared/entity/entity_base.h"
#include "zxshared/process/prefixed_log.h"

namespace zelvo {

class entity_proc_t;
class file_t;

// The levels of a class's initialisation or destruction, chained to its base's list.
struct level_list_t {
    const level_list_t* next;  // the base class's list; null at the root
    uint32_t count;            // levels used below
    int32_t levels[5];
};

// The base class of the entities that run in an entity process. Created and destroyed in
// place like every entity (entity_base.h); its process is set by block cloning.
class entity_t : public entity_base_t {
public:
    // rid -1, owner process null; the reserved words at their starting values.
    entity_t();

    // The first row is "rid", followed by the base's "name".
    evalue_def_t* get_evalue_root() override;

    // The per-frame update while awake; nothing here.
    virtual void handler();
    // One level of initialisation / destruction; a negative answer is a failure. 0 here.
    virtual int init(int level);
    virtual int destroy(int level);
    virtual void precache();
    virtual void pre_draw();
    virtual void draw();
    virtual void use(entity_t* user);
    // Sends every output pin whose changed mark is set along its wires, in table order and
    // each pin's list order: the target pin's handler gets the target entity, the pin, the
    // origin (the entity the pin's origin field names, or this entity when the pin keeps
    // none), this entity as sender, the pin's kind and its value. Then the mark is cleared,
    // unless the pin has PIN_KEEP_CHANGED.
    virtual void pin_io();
    virtual void net_send();
    virtual void net_receive(void* packet);
    virtual void store_state(file_t& file);
    virtual void restore_state(file_t& file);
    virtual void store_user_state(file_t& file);
    virtual void restore_user_state(file_t& file);
    // Told that the entity's memory moved by delta bytes; nothing here.
    virtual void mem_move(int delta);
    virtual const level_list_t* get_init_list();
    virtual const level_list_t* get_destroy_list();

    // Log one message of the core's kind with "[name] " before the text (composed in a
    // buffer of PREFIXED_LOG_SIZE and handed on as finished text).
    void message(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void warning(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void error(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void verbose(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void vmessage(const char* format, va_list args) __attribute__((format(printf, 2, 0)));
    void vwarning(const char* format, va_list args) __attribute__((format(printf, 2, 0)));
    void verror(const char* format, va_list args) __attribute__((format(printf, 2, 0)));
    void vverbose(const char* format, va_list args) __attribute__((format(printf, 2, 0)));

    static evalue_def_t* evalue_table();
    static evalue_def_t evd_rid;
    // The levels -10, 0 and 10, for initialisation and destruction alike.
    static const level_list_t init_list;
    static const level_list_t destroy_list;

    int16_t rid = -1;  // the entity's index in its block's rid table; -1 none
    uint16_t reserved_short = 0xFFFF;
    int32_t reserved_words[2] = {-1, -1};
    // The second and third are exchanged when a block is cloned for a client.
    void* reserved_pointers[3] = {nullptr, nullptr, nullptr};
    uint8_t run_flags = 1;  // bit 0 set, bits 1 and 2 cleared at construction
    uint32_t reserved_tail = 0;
    entity_proc_t* owner = nullptr;  // the process that runs the entity
};

}  // namespace zelvo
