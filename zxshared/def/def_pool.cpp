/*
 * Keeps named objects in a hash table and counts one reference per table that holds them, so an
 * object shared between pools lives until the last one lets it go. Lookup walks a dotted name from
 * table to table through the children pools and can fall back on definition files held as external
 * definitions. Those files are resource items that stay referenced and locked while their pools
 * are in use, and clearing the pool gives them back before it empties the table.
 */
#include "zxshared/def/def_pool.h"

#include <cstring>

#include "zxshared/def/def_obj.h"
#include "zxshared/def/def_shared.h"
#include "zxshared/def/def_unit.h"
#include "zxshared/resource/c_item.h"
#include "zxshared/resource/c_item_lock.h"
#include "zxshared/resource/loaded_resource.h"
#include "zxshared/resource/resource_unit.h"

namespace zelvo {

def_pool_t::def_pool_t() : def_pool_t(nullptr, nullptr)
{}

def_pool_t::def_pool_t(def_shared_t* shared, def_obj_t* owner_object) : owner_object_(owner_object)
{
    if (shared) {
        shared->add_ref();
        shared_ = shared;
    } else {
        shared_ = def_shared_t::create();
    }
}

def_pool_t::~def_pool_t()
{
    clear();
    if (shared_) shared_->release();
}

// The object must already carry this pool's reference: on an object with a count of 0 the unsigned
// counter would wrap instead of reaching 0. The pointer may be dangling afterwards.
void def_pool_t::release_object(def_obj_t* object)
{
    if (--object->references_ == 0) delete object;
}

// The object starts with 0 references, so the caller must either add it to a pool or delete it.
def_obj_t* def_pool_t::new_object(const char* name, unsigned index)
{
    def_obj_t* object = new def_obj_t(shared_);
    if (!object) return nullptr;
    def_normalize(object->name_, name, index);
    object->owner_ = this;
    return object;
}

bool def_pool_t::add_object(def_obj_t* object)
{
    if (!object) return false;
    const unsigned length = static_cast<unsigned>(std::strlen(object->name_));
    // Looked up before the put, which overwrites the slot and would lose the pointer whose
    // reference has to be dropped.
    def_obj_t* former = static_cast<def_obj_t*>(objects_.find(object->name_, length));
    // A second add of the same object must not count twice, because removal drops just one
    // reference.
    if (former == object) return true;
    if (!objects_.put(object->name_, length, object)) return false;
    // With A held only here as "door", adding another "door" B takes B from 0 to 1 and A from 1 to
    // 0, which deletes A.
    ++object->references_;
    if (former) release_object(former);
    return true;
}

bool def_pool_t::remove_object(def_obj_t* object)
{
    if (!object) return false;
    const unsigned length = static_cast<unsigned>(std::strlen(object->name_));
    // Compares the pointer, not just the name, so a different object stored under the same name
    // stays in place.
    if (objects_.find(object->name_, length) != object) return false;
    objects_.remove_key(object->name_, length);
    release_object(object);
    return true;
}

void def_pool_t::clear()
{
    release_externals();
    // Restarts from the first entry each round, since the removal takes away the entry just read.
    while (const vdatalist_node_t* entry = objects_.get_first_entry()) {
        def_obj_t* object = static_cast<def_obj_t*>(vptrhash_t::entry2ptr(entry));
        objects_.remove_ptr(object);
        release_object(object);
    }
}

// --- lookup -----------------------------------------------------------------------------

const def_pool_t* def_pool_t::get_root() const
{
    // Climbs by the pool that created each owner object, not by a pool that merely shares it. The
    // climb ends at a pool without an owner object, or whose owner object was constructed directly
    // and has no owner.
    const def_pool_t* pool = this;
    while (pool->owner_object_ && pool->owner_object_->get_owner()) pool = pool->owner_object_->get_owner();
    return pool;
}

def_obj_t* def_pool_t::find_exact(const char* name) const
{
    return static_cast<def_obj_t*>(objects_.find(name, static_cast<unsigned>(std::strlen(name))));
}

// The name must already be in normalised form, as the first lookup uses it unchanged.
def_obj_t* def_pool_t::find_or_add(const char* name)
{
    if (def_obj_t* object = find_exact(name)) return object;
    def_obj_t* object = new_object(name);
    if (object && !add_object(object)) {
        delete object;
        return nullptr;
    }
    return object;
}

def_obj_t* def_pool_t::find_external(const char* part) const
{
    for (unsigned i = external_count_; i-- > 0;) {
        // Passes the external flag on, so the external definitions of an external pool are
        // searched too.
        if (def_obj_t* object = external_pools_[i]->find(part, DEF_NO_INDEX, true)) return object;
    }
    return nullptr;
}

def_obj_t* def_pool_t::find_part(const char* part, unsigned length, bool external) const
{
    if (def_obj_t* object = static_cast<def_obj_t*>(objects_.find(part, length))) return object;
    return external ? find_external(part) : nullptr;
}

def_obj_t* def_pool_t::find(const char* name, unsigned index, bool external) const
{
    if (!name) return nullptr;
    const def_pool_t* pool = this;
    if (name[0] == '/') {
        pool = get_root();
        ++name;
    }
    char normalized[DEF_NAME_SIZE];
    // The index lands on the last part: "Car.Wheel" with index 3 becomes "car.wheel03", so "car"
    // is found here and "wheel03" among its children.
    def_normalize(normalized, name, index);
    char* part = normalized;
    for (;;) {
        char* dot = std::strchr(part, '.');
        if (!dot) return pool->find_part(part, static_cast<unsigned>(std::strlen(part)), external);
        // Parts before the last are sought in the table alone; external definitions do not supply
        // a missing parent.
        const def_obj_t* object = static_cast<def_obj_t*>(pool->objects_.find(part, static_cast<unsigned>(dot - part)));
        if (!object || !object->find_children()) return nullptr;
        pool = object->find_children();
        part = dot + 1;
    }
}

// --- listing ----------------------------------------------------------------------------

def_obj_t* def_pool_t::get_object_first(iterator_t* iterator) const
{
    if (!iterator) return nullptr;
    *iterator = objects_.get_first_entry();
    return *iterator ? static_cast<def_obj_t*>(vptrhash_t::entry2ptr(*iterator)) : nullptr;
}

def_obj_t* def_pool_t::get_object_next(iterator_t* iterator) const
{
    if (!iterator || !*iterator) return nullptr;
    *iterator = (*iterator)->next;
    // Reads the link from the current entry, so the object just returned must stay in the table
    // until this call.
    return *iterator ? static_cast<def_obj_t*>(vptrhash_t::entry2ptr(*iterator)) : nullptr;
}

void def_pool_t::list_to(def_pool_t& destination, bool clone) const
{
    iterator_t it;
    for (def_obj_t* object = get_object_first(&it); object; object = get_object_next(&it)) {
        if (!clone) {
            destination.add_object(object);
            continue;
        }
        // Refills an existing object in place, so pointers to it stay valid but see the new
        // content.
        if (def_obj_t* copy = destination.find_or_add(object->get_name())) copy->clone(*object);
    }
}

void def_pool_t::list_by_class(const char* base_name, def_pool_t& destination, bool clone) const
{
    iterator_t it;
    for (def_obj_t* object = get_object_first(&it); object; object = get_object_next(&it)) {
        if (!object->based_on(base_name)) continue;
        if (!clone) {
            destination.add_object(object);
            continue;
        }
        def_obj_t* copy = destination.new_object(object->get_name());
        if (!copy) continue;
        copy->clone(*object);
        // On failure no pool holds the copy, so it is deleted here. On success it displaces an
        // object of the same name instead of refilling it.
        if (!destination.add_object(copy)) delete copy;
    }
}

// --- external definitions ---------------------------------------------------------------

def_pool_t* def_pool_t::get_extdefs_pool(unsigned i) const
{
    return i < external_count_ ? external_pools_[i] : nullptr;
}

int def_pool_t::add_extdefs(const char* path)
{
    if (!path || external_count_ >= DEF_EXTDEFS_MAX) return 0;
    // External definitions are definitions whatever their file's extension: the class is
    // named, not left to the loaders.
    c_item_t* item = obtain_loaded_resource(path, &def_u::unit_descriptor, 0);
    if (!item) return 0;
    item->add_ref();
    if (!c_item_lock(item)) {
        item->release();
        return 0;
    }
    def_pool_t* pool = def_u::pool_of(item);
    if (!pool) {
        c_item_unlock(item);
        item->release();
        return 0;
    }
    // The slot takes over both the reference and the lock; the pool belongs to the item and is not
    // deleted through this pointer.
    external_items_[external_count_] = item;
    external_pools_[external_count_] = pool;
    ++external_count_;
    return 1;
}

const char* def_pool_t::get_extdefs_path(unsigned i) const
{
    return i < external_count_ ? external_items_[i]->get_name() : nullptr;
}

void def_pool_t::release_externals()
{
    while (external_count_ > 0) {
        --external_count_;
        c_item_t* item = external_items_[external_count_];
        external_items_[external_count_] = nullptr;
        external_pools_[external_count_] = nullptr;
        // Undoes add_extdefs in reverse: the lock goes first, while the reference still keeps the
        // item.
        c_item_unlock(item);
        item->release();
    }
}

}  // namespace zelvo
