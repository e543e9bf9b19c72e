/*
 * Implements an object that holds text values under normalised keys, an ordered list of base names
 * and a pool of child objects. The typed getters and setters convert to and from text and go
 * through find and put, which normalise the key before they reach the hash table. The table hands
 * out raw memory, so entries are constructed and destroyed by hand here. The copying methods merge
 * or replace whole trees of objects, and each first checks that the target does not lie inside its
 * source.
 */
#include "zxshared/def/def_obj.h"

#include <cstring>
#include <new>

#include "zxcore/log/message.h"
#include "zxshared/def/def_pool.h"
#include "zxshared/def/def_shared.h"
#include "zxshared/def/def_value.h"

namespace zelvo {

namespace {

// Nodes a block of the objects' pools.
constexpr unsigned NODES_PER_BLOCK = 16;

// The key buffer of the entry walk, shared by the library.
char g_entry_key[DEF_NAME_SIZE];

size_t node_size(size_t record_size)
{
    // Rounds the record up to pointer alignment: with 8-byte pointers, 61 bytes take 64.
    const size_t rounded = (record_size + alignof(void*) - 1) / alignof(void*) * alignof(void*);
    return sizeof(vdatalist_node_t) + rounded;
}

def_entry_t* entry_of(const vdatalist_node_t* node)
{
    return static_cast<def_entry_t*>(vdatahash_t::entry2data(node));
}

const char* key_of(const vdatalist_node_t* node)
{
    // The length goes in as 63, which leaves the last byte of the buffer free for the terminator.
    unsigned length = DEF_NAME_MAX;
    if (!node || !vhash_base_t::entry2key(node, g_entry_key, &length)) return nullptr;
    g_entry_key[length] = '\0';
    return g_entry_key;
}

}  // namespace

def_obj_t::def_obj_t(def_shared_t* shared)
{
    // Either way the object ends up with one reference, which the destructor releases. Without a
    // shared part the two tables are left without their pools.
    if (shared) {
        shared->add_ref();
        shared_ = shared;
    } else {
        shared_ = def_shared_t::create();
    }
    if (shared_) {
        entries_.init_mm(sizeof(def_entry_t), NODES_PER_BLOCK, &shared_->hash_pool);
        bases_.init_mm(DEF_NAME_SIZE, NODES_PER_BLOCK, &shared_->list_pool);
    }
}

def_pool_t* def_obj_t::get_children() const
{
    // The pool is made on first use, so an object that never has children carries none. It is
    // given this object as its holder, which lies_inside later climbs through.
    if (!children_) children_ = new def_pool_t(shared_, const_cast<def_obj_t*>(this));
    return children_;
}

def_obj_t::~def_obj_t()
{
    // The entries and bases use the pools of the shared part, so they are emptied before the
    // reference to it is given up.
    clear();
    delete children_;
    if (shared_) shared_->release();
}

void def_obj_t::init_mm_only(bmem_manager_t* list_pool, bmem_manager_t* hash_pool)
{
    // These sizes must match what the constructor passes to init_mm: name records for the list
    // pool and def_entry_t records for the hash pool. Either pool may be null and is then skipped.
    if (list_pool) list_pool->set_pars(node_size(DEF_NAME_SIZE), NODES_PER_BLOCK);
    if (hash_pool) hash_pool->set_pars(vdatahash_t::node_size(sizeof(def_entry_t)), NODES_PER_BLOCK);
}

void def_obj_t::clear()
{
    // The child pool is emptied but kept, so pointers to the pool itself stay valid; the name and
    // the owner are not touched.
    bases_.remove_all();
    remove_entries();
    if (children_) children_->clear();
}

void def_obj_t::remove_entries()
{
    for (const vdatalist_node_t* node = entries_.get_first_entry(); node; node = node->next) {
        // The table knows only raw records, so each destructor runs here before clear drops the
        // nodes. Destroying the record leaves the node around it intact, and node->next can still
        // be read.
        entry_of(node)->~def_entry_t();
    }
    entries_.clear();
}

// --- entries ----------------------------------------------------------------------------

def_entry_t* def_obj_t::find_normalized(const char* key, unsigned length) const
{
    return static_cast<def_entry_t*>(entries_.find(key, length));
}

def_entry_t* def_obj_t::put_normalized(const char* key, unsigned length)
{
    // The table gives the existing record, or a new one (not yet constructed) that makes
    // it count one more entry.
    const unsigned count = entries_.get_count();
    void* record = entries_.put(key, length);
    if (!record) return nullptr;
    // An unchanged count means the key was there already; constructing over that record would lose
    // its text without destroying it.
    if (entries_.get_count() == count) return static_cast<def_entry_t*>(record);
    return ::new (record) def_entry_t;
}

def_entry_t* def_obj_t::put(const char* key, unsigned index)
{
    // The key "Wheel" with index 3 becomes "wheel03", so it reaches the same entry as the key
    // "WHEEL03" without an index.
    char normalized[DEF_NAME_SIZE];
    const unsigned length = def_normalize(normalized, key, index);
    return put_normalized(normalized, length);
}

def_entry_t* def_obj_t::find(const char* key, unsigned index) const
{
    char normalized[DEF_NAME_SIZE];
    const unsigned length = def_normalize(normalized, key, index);
    return find_normalized(normalized, length);
}

def_entry_t* def_obj_t::add(const char* key, const char* value, void* user_data, unsigned index)
{
    def_entry_t* entry = put(key, index);
    if (!entry) return nullptr;
    // An existing entry is overwritten, user data included; set_value replaces only the text and
    // leaves the user data alone.
    entry->value.set(value ? value : "");
    entry->user_data = user_data;
    return entry;
}

def_entry_t* def_obj_t::set_value(const char* key, const char* value, unsigned index)
{
    def_entry_t* entry = put(key, index);
    if (entry) entry->value.set(value ? value : "");
    return entry;
}

const char* def_obj_t::get_value(const char* key, unsigned index) const
{
    // The text belongs to the entry, so the pointer must not be kept across a change or removal of
    // that entry.
    return get_dvalue(key, "", index);
}

const char* def_obj_t::get_dvalue(const char* key, const char* default_text, unsigned index) const
{
    const def_entry_t* entry = find(key, index);
    // The default stands in only for a missing key; an entry with an empty text gives the empty
    // text.
    return entry ? entry->value.c_str() : default_text;
}

void* def_obj_t::get_udata(const char* key, unsigned index) const
{
    const def_entry_t* entry = find(key, index);
    return entry ? entry->user_data : nullptr;
}

void def_obj_t::set_udata(const char* key, void* user_data, unsigned index)
{
    // A missing key gets a new entry here, so setting user data can also make the key show up in
    // the entry walk.
    if (def_entry_t* entry = put(key, index)) entry->user_data = user_data;
}

bool def_obj_t::remove(const char* key, unsigned index)
{
    char normalized[DEF_NAME_SIZE];
    const unsigned length = def_normalize(normalized, key, index);
    def_entry_t* entry = find_normalized(normalized, length);
    if (!entry) return false;
    // The record is destroyed while its node is still in the table; remove_key then works from the
    // local copy of the key.
    entry->~def_entry_t();
    return entries_.remove_key(normalized, length);
}

// --- typed access -----------------------------------------------------------------------

bool def_obj_t::get_bool(const char* key, unsigned index) const
{
    bool value = false;
    const def_entry_t* entry = find(key, index);
    if (entry) def_text_to_bool(entry->value.c_str(), &value);
    return value;
}

int32_t def_obj_t::get_int(const char* key, unsigned index) const
{
    const def_entry_t* entry = find(key, index);
    // A missing key reads as 0, just like a stored "0"; callers that must tell them apart use
    // find.
    return entry ? def_text_to_int(entry->value.c_str()) : 0;
}

uint32_t def_obj_t::get_unsigned(const char* key, unsigned index) const
{
    const def_entry_t* entry = find(key, index);
    return entry ? def_text_to_unsigned(entry->value.c_str()) : 0;
}

float def_obj_t::get_real(const char* key, unsigned index) const
{
    const def_entry_t* entry = find(key, index);
    return entry ? def_text_to_real(entry->value.c_str()) : 0.0f;
}

vec3_t def_obj_t::get_point(const char* key, unsigned index) const
{
    vec3_t value;
    const def_entry_t* entry = find(key, index);
    if (entry) def_text_to_point(entry->value.c_str(), &value);
    return value;
}

vec4_t def_obj_t::get_color(const char* key, unsigned index) const
{
    // Colours are stored as three numbers, so the fourth component reads as 0 whatever was passed
    // to set_color.
    return vec4_t(get_point(key, index), 0.0f);
}

rect_t def_obj_t::get_rect(const char* key, unsigned index) const
{
    rect_t value;
    const def_entry_t* entry = find(key, index);
    if (entry) def_text_to_rect(entry->value.c_str(), &value);
    return value;
}

void def_obj_t::set_bool(const char* key, bool value, unsigned index)
{
    char text[DEF_VALUE_TEXT_SIZE];
    def_bool_to_text(value, text);
    set_value(key, text, index);
}

void def_obj_t::set_int(const char* key, int32_t value, unsigned index)
{
    char text[DEF_VALUE_TEXT_SIZE];
    def_int_to_text(value, text);
    set_value(key, text, index);
}

void def_obj_t::set_unsigned(const char* key, uint32_t value, unsigned index)
{
    char text[DEF_VALUE_TEXT_SIZE];
    def_unsigned_to_text(value, text);
    set_value(key, text, index);
}

void def_obj_t::set_real(const char* key, float value, unsigned index)
{
    char text[DEF_VALUE_TEXT_SIZE];
    def_real_to_text(value, text);
    set_value(key, text, index);
}

void def_obj_t::set_point(const char* key, const vec3_t& value, unsigned index)
{
    char text[DEF_VALUE_TEXT_SIZE];
    def_point_to_text(value, text);
    set_value(key, text, index);
}

void def_obj_t::set_color(const char* key, const vec4_t& value, unsigned index)
{
    set_point(key, value.xyz(), index);
}

void def_obj_t::set_rect(const char* key, const rect_t& value, unsigned index)
{
    char text[DEF_VALUE_TEXT_SIZE];
    def_rect_to_text(value, text);
    set_value(key, text, index);
}

bool def_obj_t::get_binary(const char* key, void* buffer, unsigned* size, unsigned index) const
{
    // The size is both input and output, so a call without it is refused; a missing key reports 0
    // bytes.
    if (!size) return false;
    const def_entry_t* entry = find(key, index);
    if (!entry) {
        *size = 0;
        return false;
    }
    return def_text_to_bytes(entry->value.c_str(), buffer, size);
}

void def_obj_t::set_binary(const char* key, const void* data, unsigned size, unsigned index)
{
    // The text grows with the data, so a string of variable length is used in place of the fixed
    // buffer of the other setters. When it cannot be built, the old value stays.
    dstring_t text;
    if (!def_bytes_to_text(data, size, &text)) {
        error("[def] no memory for the %u bytes of '%s' in '%s'", size, key ? key : "", name_);
        return;
    }
    set_value(key, text.c_str(), index);
}

// --- entry walk -------------------------------------------------------------------------

const char* def_obj_t::get_entry_first(iterator_t* iterator) const
{
    if (!iterator) return nullptr;
    *iterator = entries_.get_first_entry();
    // The key lies in the one buffer shared by all objects, so the next step of any entry walk
    // overwrites it; copy it to keep it.
    return key_of(*iterator);
}

const char* def_obj_t::get_entry_next(iterator_t* iterator) const
{
    // The step reads the node returned last, so that entry must not be removed before this call.
    if (!iterator || !*iterator) return nullptr;
    *iterator = (*iterator)->next;
    return key_of(*iterator);
}

// --- bases ------------------------------------------------------------------------------

bool def_obj_t::based_on(const char* name) const
{
    if (!name) return false;
    for (const vdatalist_node_t* node = bases_.get_head(); node; node = node->next) {
        // Base names are stored as given, not normalised, so case is ignored here. Only this
        // object's own list is searched; inherit_from has already added the names of the base's
        // bases to it.
        if (string(static_cast<const char*>(node->data())).icompare(string(name)) == 0) return true;
    }
    return false;
}

const char* def_obj_t::get_base(unsigned i) const
{
    const vdatalist_node_t* node = bases_.get_head();
    // An index past the end runs the walk out of nodes and gives null.
    for (; node && i > 0; --i) node = node->next;
    return node ? static_cast<const char*>(node->data()) : nullptr;
}

bool def_obj_t::append_base(const char* name)
{
    vdatalist_node_t* node = bases_.append();
    if (!node) return false;
    char* record = static_cast<char*>(node->data());
    std::strncpy(record, name ? name : "", DEF_NAME_MAX);
    // strncpy writes no terminator when the name has 63 characters or more, so it is set by hand.
    // Names already in the list are not looked for, so duplicates can occur.
    record[DEF_NAME_MAX] = '\0';
    return true;
}

// --- copying ----------------------------------------------------------------------------

bool def_obj_t::lies_inside(const def_obj_t& other) const
{
    // Climbs from pool to holder, and goes on only while the pool still finds this very object
    // under its name. If a holds b and b holds c, then c reaches b, then a, and lies inside both;
    // an object does not count as inside itself.
    for (const def_obj_t* object = this; object->owner_ && object->owner_->find_exact(object->name_) == object;) {
        const def_obj_t* holder = object->owner_->get_owner_object();
        if (!holder) return false;
        if (holder == &other) return true;
        object = holder;
    }
    return false;
}

void def_obj_t::copy_entries(const def_obj_t& source, const def_obj_t* other)
{
    for (const vdatalist_node_t* node = source.entries_.get_first_entry(); node; node = node->next) {
        char key[DEF_NAME_SIZE];
        // Set anew for each node, because entry2key receives it by pointer and the real key length
        // is read back from it.
        unsigned length = DEF_NAME_MAX;
        vhash_base_t::entry2key(node, key, &length);
        if (other && other->find_normalized(key, length)) continue;
        const def_entry_t* from = entry_of(node);
        def_entry_t* to = put_normalized(key, length);
        if (!to) continue;
        // When an object is copied onto itself both entries are the same, and a text must not be
        // set from its own storage.
        if (to != from) to->value.set(from->value.c_str(), from->value.length());
        to->user_data = from->user_data;
    }
}

def_obj_t* def_obj_t::take_child(const char* name)
{
    def_pool_t* children = get_children();
    return children ? children->find_or_add(name) : nullptr;
}

bool def_obj_t::can_take_from(const def_obj_t& source) const
{
    // Copying a holder into something it holds would feed on itself: if a holds b, b taking from a
    // would gain a child b, which would take from b, gain a child b of its own, and so on.
    if (!lies_inside(source)) return true;
    error("[def] '%s' cannot take the values of '%s', which holds it", name_, source.name_);
    return false;
}

void def_obj_t::copy(const def_obj_t& source)
{
    if (!can_take_from(source)) return;
    // This is a merge: values of the source replace those under the same key, while other keys and
    // children stay. Base names are not copied; clone and inherit_from take care of those.
    copy_entries(source, nullptr);
    if (!source.children_) return;
    def_pool_t::iterator_t it;
    for (def_obj_t* child = source.children_->get_object_first(&it); child;
         child = source.children_->get_object_next(&it)) {
        if (def_obj_t* mine = take_child(child->name_)) mine->copy(*child);
    }
}

void def_obj_t::clone(const def_obj_t& source)
{
    // An object cloned from itself must stop here, since the clear below would empty the source
    // before it is read.
    if (&source == this || !can_take_from(source)) return;
    clear();
    copy_entries(source, nullptr);
    for (const vdatalist_node_t* node = source.bases_.get_head(); node; node = node->next) {
        append_base(static_cast<const char*>(node->data()));
    }
    // get_children is called for its effect of creating the pool that the next line dereferences;
    // a source without children causes no pool to be made.
    if (source.children_ && source.children_->get_object_count() && get_children())
        source.children_->list_to(*children_, true);
}

void def_obj_t::copy_unique(const def_obj_t& source, const def_obj_t& other)
{
    if (!can_take_from(source)) return;
    // Keys are compared, not values: with a=1 and b=2 in the source and b=5 in other, only a is
    // copied.
    copy_entries(source, &other);
    if (!source.children_) return;
    def_pool_t::iterator_t it;
    for (def_obj_t* child = source.children_->get_object_first(&it); child;
         child = source.children_->get_object_next(&it)) {
        def_obj_t* mine = take_child(child->name_);
        if (!mine) continue;
        const def_obj_t* others = other.children_ ? other.children_->find_exact(child->name_) : nullptr;
        // A child that other also has is compared in turn, key by key; one that other lacks is
        // taken whole.
        if (others) {
            mine->copy_unique(*child, *others);
        } else {
            mine->copy(*child);
        }
    }
}

void def_obj_t::inherit_from(const def_obj_t& base, const char* base_name)
{
    if (!can_take_from(base)) return;
    copy(base);
    // The base may be this object: its own names are walked as they were before.
    const unsigned count = base.bases_.get_count();
    // The direct base comes before its own bases: inheriting from "car", which is based on
    // "vehicle", appends "car" and then "vehicle".
    append_base(base_name);
    const vdatalist_node_t* node = base.bases_.get_head();
    // Without the count, an object that inherits from itself would keep meeting the names it has
    // just appended and the walk would not end.
    for (unsigned i = 0; i < count && node; ++i, node = node->next) {
        append_base(static_cast<const char*>(node->data()));
    }
}

}  // namespace zelvo
