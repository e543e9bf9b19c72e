// Definition pools.
//
// A def_pool_t is a named set of definition objects (def_obj_t): the objects of one
// definition file, or the children of one object. Objects are found by normalised name
// (def_name.h); a dotted name ("a.b") walks into children, and a name beginning with "/"
// starts at the root pool of the tree. A pool may also draw on up to DEF_EXTDEFS_MAX
// other definition files ("external definitions"), searched when a name is missing from
// it. Pools read and write the ".def" text format (def_reader.h).
#pragma once

#include <cstddef>

#include "zxcore/collections/vptrhash.h"
#include "zxcore/strings/string.h"
#include "zxcore/system/alloc.h"
#include "zxshared/def/def_name.h"

namespace zelvo {

class def_obj_t;
class def_shared_t;
class file_t;
class c_item_t;

// The most external definition files one pool holds.
inline constexpr unsigned DEF_EXTDEFS_MAX = 8;

// A set of objects, each held with one reference. A pool made by its default constructor
// is a root pool with its own block pools; a children pool is made by its object.
class def_pool_t : public zx_object_t {
public:
    // Walks the objects (get_object_first, get_object_next).
    typedef const vdatalist_node_t* iterator_t;

    // An empty root pool with a new set of block pools.
    def_pool_t();
    // An empty pool on shared (a null shared makes a new set), the children of
    // owner_object (null for a root pool).
    def_pool_t(def_shared_t* shared, def_obj_t* owner_object);
    // Clears the pool and drops its reference on the shared block pools.
    ~def_pool_t();

    // A new object on the pool's block pools with the normalised name and this pool as
    // owner; it is not yet in the pool. Null when there is no memory.
    def_obj_t* new_object(const char* name, unsigned index = DEF_NO_INDEX);
    // Puts the object in the table under its name and adds a reference to it; an object
    // that the table held under that name before loses its reference. False when there
    // is no memory (nothing changed) or the object is null.
    bool add_object(def_obj_t* object);
    // Takes the object out of the table and drops its reference; false when it was not
    // there.
    bool remove_object(def_obj_t* object);
    // The object of the normalised name, or null (null name too). With external, a last
    // name part that is missing is looked up in the external definitions of the pool
    // where it was missing, the last added first.
    def_obj_t* find(const char* name, unsigned index = DEF_NO_INDEX, bool external = false) const;

    // Every object into destination: with clone, the object of the same name there (made
    // when missing) becomes a clone; without, the same object is added there and shared.
    void list_to(def_pool_t& destination, bool clone) const;
    // As list_to for the objects based_on(base_name); with clone always a new object.
    void list_by_class(const char* base_name, def_pool_t& destination, bool clone) const;

    // Holds the ".def" file at the tree path as the next external definition: its item of
    // the host's memory manager (a definition resource, def_unit.h), loaded and fixed in
    // memory until clear. Nonzero on success; 0 when DEF_EXTDEFS_MAX are held or the file
    // cannot be loaded (the loader's and the reader's messages tell why).
    int add_extdefs(const char* path);
    // Releases every object and every external definition.
    void clear();

    // Reads definition text (def_reader.h) into the pool, which is cleared first;
    // relative include and external-definition names are resolved against directory and
    // messages name the source "(mem buffer)". False when the text does not parse; what
    // was read before the error stays.
    bool read_from(const char* text, size_t length, const string& directory);
    // Reads a plain definition file of the tree. False, with an error naming the file and
    // the pool empty, when it cannot be opened or read, is empty or does not parse.
    bool read_from_file(const string& path);
    // Writes the pool as definition text, lines ended by CR LF: a line extdefs"<path>"
    // for each external definition, then the objects sorted by name without regard to
    // case, each as "def <name>[:<first base>] {", its entries sorted by key as
    // key:"value" one tab deeper, its children one tab deeper, and "}". indent is the
    // text before the lines of the pool's objects, depth the pool's nesting (null and -1
    // at the top level); indentation stops growing at 43 tabs. The text reads back: an
    // object comes after the sibling that holds its base, a base that cannot come first
    // is left out of its header (reported), and a value holding a double quote, which
    // the format cannot hold, is reported and left out. False when something was left
    // out or a write failed.
    bool write_to(file_t& file, const char* indent = nullptr, int depth = -1) const;
    // Writes the pool to the tree path, replacing the file only once it is complete. False
    // with an error naming the file when it cannot be created or written, the old file
    // kept; false also when a value could not be written (the file holds the rest).
    bool write_to_file(const string& path) const;

    // Walk the objects in the table's order, null after the last.
    def_obj_t* get_object_first(iterator_t* iterator) const;
    def_obj_t* get_object_next(iterator_t* iterator) const;
    unsigned get_object_count() const { return objects_.get_count(); }

    // The object whose children this pool is; null for a root pool.
    def_obj_t* get_owner_object() const { return owner_object_; }
    // The root pool of the tree: this pool for a root pool.
    const def_pool_t* get_root() const;
    def_shared_t* get_shared() const { return shared_; }
    unsigned get_extdefs_count() const { return external_count_; }
    // The pool and the path of the external definition at position i (in the order
    // added), or null.
    def_pool_t* get_extdefs_pool(unsigned i) const;
    const char* get_extdefs_path(unsigned i) const;

    def_pool_t(const def_pool_t&) = delete;
    def_pool_t& operator=(const def_pool_t&) = delete;

private:
    friend class def_obj_t;

    // The object held under exactly this normalised name, or null.
    def_obj_t* find_exact(const char* name) const;
    // The object of exactly this normalised name, made and added when missing; null
    // without memory.
    def_obj_t* find_or_add(const char* name);
    def_obj_t* find_part(const char* part, unsigned length, bool external) const;
    def_obj_t* find_external(const char* part) const;
    void release_externals();
    static void release_object(def_obj_t* object);

    def_shared_t* shared_ = nullptr;
    vptrhash_t objects_;  // normalised name to def_obj_t*
    c_item_t* external_items_[DEF_EXTDEFS_MAX] = {};
    def_pool_t* external_pools_[DEF_EXTDEFS_MAX] = {};
    unsigned external_count_ = 0;
    def_obj_t* owner_object_ = nullptr;
};

}  // namespace zelvo
