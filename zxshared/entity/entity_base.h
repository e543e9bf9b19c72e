// The base of every entity.
//
// An entity is a small object that lives inside the memory of a block of entities, is
// created by class name from the class registry (entity_reg.h), carries a table of named
// values that are read and written as text (evalue.h, member_editors.h), and has pins
// through which it pushes changed output values along wires to other entities' pins
// (pin.h). Every UI window, view, group, handler and component is one. entity_base_t holds
// what every entity has: the name and its hash, type bits, the server flag, the class's
// destroy function, the memory item that holds the entity, and the editor hooks that the
// game module's editors override; entity_t (entity.h) adds the part that runs in an entity
// process.
//
// The layout rule: entities are laid out back to back in their block's memory and moved
// with it byte by byte (an entity is only told afterwards, through entity_t::mem_move). So
// an entity class holds no pointer into its own memory, and no member whose move is more
// than a byte copy: no standard containers or strings (dstring_t and pointers to heap
// storage are fine). entity_base_t is the first base of every entity class, at the
// entity's own address, because value and pin rows count their offsets from there.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "zxcore/math/vec.h"
#include "zxshared/entity/evalue.h"
#include "zxshared/entity/pin.h"

namespace zelvo {

class c_item_t;
class entity_base_t;
class r_context_t;
class vptrlist_t;
struct edit_draw_command_t;
struct editor_placement_scale_t;
enum edit_draw_state_t : int;

// Destroys an entity in place; the class record's function (entity_reg.h).
typedef void (*entity_destroy_fn)(entity_base_t* entity, void* place);

// The editor's callbacks handed to the editor hooks.
typedef bool (*edit_placement_test_fn)(const vec_t<float, 3>& a, const vec_t<float, 3>& b,
                                       editor_placement_scale_t* scale);
typedef vptrlist_t* (*edit_list_fn)(void* context);
typedef void (*edit_point_fn)(const vec_t<float, 3>& point);
typedef int (*edit_writer_fn)(void* stream, const char* format, ...);

// The base class of entities. Constructed in place by a class's factory (entity_create),
// destroyed in place by the class's destroy function (entity_destroy); never created with
// new.
class entity_base_t {
public:
    static constexpr unsigned NAME_SIZE = 64;         // name characters, terminator included
    static constexpr unsigned COPY_TEXT_SIZE = 2048;  // bytes of one value text in copy_from

    // Empty name, type bits zero, server flag -1, no destroy function, no item.
    entity_base_t();

    // The first row of the class's value table, followed by its bases' rows; the base's
    // own is "name".
    virtual evalue_def_t* get_evalue_root();
    // The first row of the class's pin table; the base has none (null).
    virtual pin_def_t* get_pin_root();
    // Does nothing: value storage is released by pre_destructor.
    virtual ~entity_base_t();
    // Removes every element of every table value and frees dynamic storage. Single values
    // belong to the class's own destructor.
    virtual void pre_destructor();
    // Called by entity_create right after construction.
    virtual void post_create();

    // The editor interface: the game module's editors call and override these; the base
    // does nothing and answers the neutral value.
    virtual bool edit_evalue_valid(evalue_def_t* row);
    virtual int edit_draw(edit_draw_command_t* command, vec_t<float, 3>* position, edit_draw_state_t state,
                          const vec_t<float, 3>& offset);
    virtual void edit_draw_3d(r_context_t* context, edit_draw_state_t state, const vec_t<float, 3>& a,
                              const vec_t<float, 3>& b);
    virtual bool edit_draw_icon();
    virtual void edit_set_initial(evalue_def_t* row, int index);
    virtual void edit_init();
    virtual void edit_post_init(edit_placement_test_fn placement_test, edit_list_fn list);
    virtual bool edit_val_changed(const char* name, int index, const char* old_text, const char* new_text,
                                  edit_placement_test_fn placement_test, edit_point_fn point);
    virtual void edit_destroy();
    virtual unsigned edit_camera_ctrl();
    virtual bool edit_get_camera(vec_t<float, 3>* position, vec_t<float, 3>* target, float* fov, float aspect);
    virtual bool edit_check_me(char* buffer, int size);
    virtual bool edit_save(void* stream, const char* name, int index, vec_t<float, 3>* offset, edit_writer_fn writer);
    virtual void edit_post_save(void* stream, const char* name, int index, vec_t<float, 3>* offset,
                                edit_writer_fn writer);
    virtual void edit_get_range(vec_t<float, 3>* low, vec_t<float, 3>* high);

    // "entity".
    virtual const char* get_default_name();
    // Copies every value of other whose name this entity's table has, as text (rows of
    // type code 0 are skipped). A table receives other's elements in order, appending
    // where this one has fewer; elements beyond other's count stay. True.
    virtual bool copy_from(entity_base_t* other);

    // The row of that name (exact, case-sensitive), or null.
    evalue_def_t* get_evalue_def(const char* name);
    // The text of element index of the named value in buffer (size bytes); its length.
    // An unknown name or an index past the value's elements writes the empty text and
    // answers 0.
    unsigned get_value(const char* name, unsigned index, char* buffer, unsigned size);
    // Sets element 0 / element index from text. False for an unknown name, an index past
    // the value's elements or a text the editor rejects.
    bool set_value(const char* name, const char* text);
    bool set_value(const char* name, int index, const char* text);
    // A single value: 0 when the text is taken, else -1. A table: appends one element and
    // sets it; its index, or -1 when the table is full or the text is rejected (the element
    // is removed again). -1 for an unknown name.
    int set_value_table(const char* name, const char* text);
    // Makes a table hold exactly size elements: removes from the end or inserts there.
    // False when the insert fails, for a single value and for an unknown name.
    bool set_value_size(evalue_def_t* row, ev_tabsize_t size);
    bool set_value_size(const char* name, ev_tabsize_t size);
    // Removes every element of a table and frees a dynamic table's storage.
    void free_evalue_table(evalue_def_t* row);

    // The pin row of that name (exact), or null.
    pin_def_t* get_pin_def(const char* name);
    // The first wire of the pin, or null when it has none or no wire list.
    wire_t* get_pin_wires(pin_def_t* pin);
    // Calls the named pin's handler with this entity, the pin, a and b as origin and
    // sender, and text (kind 3). False for an unknown pin or the handler's refusal.
    bool set_pin(const char* name, entity_base_t* a, entity_base_t* b, const char* text);

    // Whether the parent type bits share a bit with the low 32 bits of mask.
    bool parent_type(uint64_t mask) const;
    // Tests the user type bits U against mask: mode 0, U is not 0 and lies within mask;
    // 1, U is not 0 and holds all of mask; 2, they share a bit; 3, they share none; any
    // other mode is false.
    bool match_type_user(uint32_t mask, int mode) const;

    // Takes at most 63 characters (null: the empty name) and recomputes the hash.
    void set_name(const char* text);
    // Formats the name (at most 63 characters kept) and recomputes the hash.
    void set_namef(const char* format, ...) __attribute__((format(printf, 2, 3)));
    const char* get_name() const { return name; }

    // Has the server of the entity's own item make child a child of the own item (at the
    // head of its children) / take it out again. Nothing while the entity has no item.
    void add_child(c_item_t* child);
    void remove_child(c_item_t* child);

    // The static root rows for the table macros (evalue.h, pin.h).
    static evalue_def_t* evalue_table();
    static pin_def_t* pin_table() { return nullptr; }
    static evalue_def_t evd_name;

    char name[NAME_SIZE];
    uint32_t name_hash;             // v_strhash of name
    uint32_t parent_type_bits = 0;  // tested by parent_type
    uint32_t user_type_bits = 0;    // tested by match_type_user; the UI's kind bits
    int32_t server = -1;            // 1 in a server block, 0 in a client block, -1 not placed
    uint32_t reserved_one = 1;
    entity_destroy_fn destroy_function = nullptr;  // set by entity_create
    uint32_t reserved_word = 0;
    c_item_t* own_item = nullptr;  // the item that holds this entity; set by whoever places it

    entity_base_t(const entity_base_t&) = delete;
    entity_base_t& operator=(const entity_base_t&) = delete;
};

}  // namespace zelvo
