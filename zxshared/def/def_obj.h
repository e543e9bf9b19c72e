// Definition objects.
//
// Static data of the system (world definitions, UI templates, the language pack, material
// definitions, key bindings) lives in definition files (".def", def_reader.h). In memory
// each object of such a file is a def_obj_t: named text values (its entries), the names
// of the objects it was derived from, and a pool of nested objects. Values are held as
// text and converted on access by the typed getters and setters (def_value.h gives the
// text forms). Keys are normalised (def_name.h): "Width" and "WIDTH" are the key "width",
// and an index other than DEF_NO_INDEX is appended ("wheel" with index 3 is "wheel03").
//
// A getter never fails on a missing key: it gives false, 0, the zero vector or rectangle,
// or "" (get_dvalue: the given default). A text that does not read as the type gives the
// same result.
#pragma once

#include "zxcore/collections/vdatahash.h"
#include "zxcore/collections/vdatalist.h"
#include "zxcore/geometry/projection.h"
#include "zxcore/math/vec.h"
#include "zxcore/system/alloc.h"
#include "zxshared/def/def_name.h"
#include "zxshared/memory/dstring.h"

namespace zelvo {

class def_pool_t;
class def_shared_t;

// One value of an object: its text and a pointer for the user (never written to files).
struct def_entry_t {
    dstring_t value;
    void* user_data = nullptr;
};

// An object of a definition file. Created by def_pool_t::new_object (or directly on a
// shared set of block pools) and reference counted by the pools that hold it: the last
// pool to let it go deletes it. An object that no pool holds is deleted by its creator.
// The object owns its entries and its children pool.
class def_obj_t : public zx_object_t {
public:
    // Walks the entries (get_entry_first, get_entry_next).
    typedef const vdatalist_node_t* iterator_t;

    // An empty object on shared (a null shared makes a set of its own); its children pool
    // is made when first asked for. Its name is empty and it has no owner.
    explicit def_obj_t(def_shared_t* shared);
    // Clears the object, deletes its children pool and drops its reference on the shared
    // block pools.
    ~def_obj_t();

    // Sets the record sizes of the node pools that objects use: base-name list nodes
    // (DEF_NAME_SIZE characters) and entry-table nodes (each with its def_entry_t), 16 nodes
    // a block.
    static void init_mm_only(bmem_manager_t* list_pool, bmem_manager_t* hash_pool);

    // Removes every base name, every entry and every child.
    void clear();

    // The entry of the key, or null.
    def_entry_t* find(const char* key, unsigned index = DEF_NO_INDEX) const;
    // Creates or updates the entry with the value text (null: "") and the user data; null
    // when there is no memory.
    def_entry_t* add(const char* key, const char* value, void* user_data, unsigned index = DEF_NO_INDEX);
    // Replaces the text of the entry, keeping its user data, or creates it with null user
    // data; null when there is no memory.
    def_entry_t* set_value(const char* key, const char* value, unsigned index = DEF_NO_INDEX);
    // The value text, or "" / default_text when the key is missing.
    const char* get_value(const char* key, unsigned index = DEF_NO_INDEX) const;
    const char* get_dvalue(const char* key, const char* default_text, unsigned index = DEF_NO_INDEX) const;
    // The user data, or null; set_udata creates a missing entry with the value "".
    void* get_udata(const char* key, unsigned index = DEF_NO_INDEX) const;
    void set_udata(const char* key, void* user_data, unsigned index = DEF_NO_INDEX);
    // Deletes the entry; false when it did not exist.
    bool remove(const char* key, unsigned index = DEF_NO_INDEX);

    // Typed access (def_value.h). A setter creates a missing entry.
    bool get_bool(const char* key, unsigned index = DEF_NO_INDEX) const;
    int32_t get_int(const char* key, unsigned index = DEF_NO_INDEX) const;
    uint32_t get_unsigned(const char* key, unsigned index = DEF_NO_INDEX) const;
    float get_real(const char* key, unsigned index = DEF_NO_INDEX) const;
    vec3_t get_point(const char* key, unsigned index = DEF_NO_INDEX) const;
    // The point form's three components; the fourth is 0.
    vec4_t get_color(const char* key, unsigned index = DEF_NO_INDEX) const;
    rect_t get_rect(const char* key, unsigned index = DEF_NO_INDEX) const;
    void set_bool(const char* key, bool value, unsigned index = DEF_NO_INDEX);
    void set_int(const char* key, int32_t value, unsigned index = DEF_NO_INDEX);
    void set_unsigned(const char* key, uint32_t value, unsigned index = DEF_NO_INDEX);
    void set_real(const char* key, float value, unsigned index = DEF_NO_INDEX);
    void set_point(const char* key, const vec3_t& value, unsigned index = DEF_NO_INDEX);
    // Writes the first three components.
    void set_color(const char* key, const vec4_t& value, unsigned index = DEF_NO_INDEX);
    void set_rect(const char* key, const rect_t& value, unsigned index = DEF_NO_INDEX);
    // Decodes the letter form into buffer. On entry *size is the buffer's capacity, on
    // success the number of bytes decoded; on failure (missing key, malformed text, too
    // many bytes) false with *size 0.
    bool get_binary(const char* key, void* buffer, unsigned* size, unsigned index = DEF_NO_INDEX) const;
    void set_binary(const char* key, const void* data, unsigned size, unsigned index = DEF_NO_INDEX);

    // Walk the entries in the table's order and give each key, null after the last (and
    // for an object without entries or a null iterator). The key lies in one buffer of
    // the library that the next call overwrites.
    const char* get_entry_first(iterator_t* iterator) const;
    const char* get_entry_next(iterator_t* iterator) const;
    unsigned get_entry_count() const { return entries_.get_count(); }

    // Whether the name equals one of the base names, without regard to case.
    bool based_on(const char* name) const;
    // The base names: the direct base as written first, then that base's own bases.
    unsigned get_base_count() const { return bases_.get_count(); }
    // The base name at position i, or null.
    const char* get_base(unsigned i) const;

    // copy: sets every entry of the source here (other keys stay) and copies each child
    // of the source into the child of the same name here, made when missing; base names
    // are not copied. clone: clear, then the source's entries, base names and children
    // (cloned). copy_unique: copies the entries whose key other lacks, and recurses into
    // children, against other's child of the same name when it has one. inherit_from:
    // copy from the base, then append base_name (cut to DEF_NAME_MAX characters) and the
    // base's own base names. Every key copy takes the text and the user data. An object
    // cannot take what it is nested in: copying into an object that lies inside the
    // source is refused with an error.
    void copy(const def_obj_t& source);
    void clone(const def_obj_t& source);
    void copy_unique(const def_obj_t& source, const def_obj_t& other);
    void inherit_from(const def_obj_t& base, const char* base_name);
    // Whether the object is held, at any depth, among the children of other (following
    // the pools that made the objects).
    bool lies_inside(const def_obj_t& other) const;

    const char* get_name() const { return name_; }
    // The pool whose new_object created the object; null for one constructed directly.
    def_pool_t* get_owner() const { return owner_; }
    def_shared_t* get_shared() const { return shared_; }
    // The pool of nested objects, made when first asked for; null only when there was no
    // memory for it.
    def_pool_t* get_children() const;
    // The pool of nested objects when it has been made; null for an object that has had
    // no children. Walks that only read use it, so that leaves are given no pool.
    const def_pool_t* find_children() const { return children_; }
    // The number of pools that hold the object.
    unsigned get_references() const { return references_; }

    def_obj_t(const def_obj_t&) = delete;
    def_obj_t& operator=(const def_obj_t&) = delete;

private:
    friend class def_pool_t;

    def_entry_t* find_normalized(const char* key, unsigned length) const;
    def_entry_t* put_normalized(const char* key, unsigned length);
    def_entry_t* put(const char* key, unsigned index);
    void remove_entries();
    bool append_base(const char* name);
    // False, with an error, when the object lies inside source.
    bool can_take_from(const def_obj_t& source) const;
    // Copies the entries of source whose key other (when not null) lacks.
    void copy_entries(const def_obj_t& source, const def_obj_t* other);
    // The child of the exact name, made and added when missing; null without memory.
    def_obj_t* take_child(const char* name);

    char name_[DEF_NAME_SIZE] = {};
    def_pool_t* owner_ = nullptr;
    def_shared_t* shared_ = nullptr;
    vdatalist_t bases_;    // DEF_NAME_SIZE characters a record
    vdatahash_t entries_;  // normalised key to def_entry_t
    mutable def_pool_t* children_ = nullptr;  // made by get_children
    unsigned references_ = 0;
};

}  // namespace zelvo
