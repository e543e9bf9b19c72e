// The anonymous unit: the root of every reflected data class.
//
// A unit is an object whose class publishes a static descriptor with a table of typed,
// named attributes (unit_descriptor.h). Through it the unit system creates instances by
// class name, clones them, releases their attributes, and reads and writes them as text.
// `unit_base_t` is the root class (class name "unit_base"); `unit_t` (unit.h) adds a
// dotted name. Derived classes are declared with the macros of unit_declare.h.
//
// Lifetime. A unit starts alive with reference count 0; the creator's own pointer is not
// counted. Owners (owner_ptr_t, owned-unit attributes) and links each hold one reference;
// an owner also sets the owned flag. Destroying takes two steps: `destroy` releases the
// unit's attributes and clears its alive flag at once, and the object itself is deleted
// by unit_system_t::clean_garbage after its last reference went. A dead unit is skipped
// by the writer and yields null to counted references and to clones of links.
#pragma once

#include <cstdint>

#include "zxcore/strings/mstring.h"
#include "zxcore/system/alloc.h"
#include "zxcore/units/unit_attr_access.h"
#include "zxcore/units/unit_descriptor.h"

namespace zelvo {

class unit_bank_t;
class unit_system_t;

// The root unit class. Instances come from the allocation hooks (create_instance or
// unit_system_t::create_unit) and are deleted only by the garbage collection; never
// delete one directly while it may be referenced. The attribute accessors (check_value,
// get_value, set_value, ...) come from unit_attr_access_t (unit_attr_access.h).
class unit_base_t : public zx_object_t, public unit_attr_access_t {
public:
    // The flag byte.
    static constexpr uint8_t FLAG_SYSTEM_MASK = 0x07;  // index of the unit's unit system
    static constexpr uint8_t FLAG_QUEUED = 0x08;       // on the garbage list
    static constexpr uint8_t FLAG_PROXY = 0x10;        // the unit is a unit_proxy_u
    static constexpr uint8_t FLAG_VISITED = 0x20;      // visited by a unit_save_t
    static constexpr uint8_t FLAG_OWNED = 0x40;        // held by an owning pointer
    static constexpr uint8_t FLAG_ALIVE = 0x80;        // cleared by destroy

    typedef unit_base_t unit_self_t;
    static constexpr string class_name{"unit_base"};
    static constexpr uint32_t fingerprint = unit_compute_fingerprint("unit_base_t");
    static const unit_descriptor_t unit_descriptor;
    static const unit_attribute_t unit_attributes[];

    // A live unit with count 0 in system (index 0 for a null system).
    explicit unit_base_t(unit_system_t* system);
    virtual ~unit_base_t();

    // Slot 1: releases the attributes of every class level and clears the alive and owned
    // flags. Safe to call again on a dead unit.
    virtual void destroy();
    // Slot 2: a new unit of the same class in the same system with copies of the
    // attributes (owned units cloned, links shared); count 0 and no name. Null when the
    // unit's system is gone, memory runs out or an attribute cannot be copied.
    virtual unit_base_t* clone() const;
    // Slot 3: true for units without a name record (unit_base_t itself).
    virtual bool is_anonymous() const;
    // Slot 4: true while the unit has no name.
    virtual bool is_nameless() const;
    // Slot 5: the unit's name into out: the dotted name, or the nameless form made from the
    // unit's address (unit_name.h). False when out cannot hold it.
    virtual bool get_name(mstring_t* out) const;
    // Slot 6: the descriptor of the unit's class.
    virtual const unit_descriptor_t* get_descriptor() const;
    // Slots 7-10: hooks around saving and loading; a class that has nothing to add forwards
    // to its parent. False from the bool hooks stops the save or load.
    virtual bool _call_pre_save();
    virtual bool _call_post_save();
    virtual void _call_pre_load();
    virtual bool _call_post_load();

    // Allocates and constructs a unit_base_t in system; null when there is no memory.
    static unit_base_t* create_instance(unit_system_t* system);
    // Registers the class's descriptor in bank (unit_bank_t::register_class).
    static bool register_class(unit_bank_t& bank);
    // Deletes unit through its virtual destructor; nothing for null. Every class's
    // descriptor uses this one.
    static void destroy_instance(unit_base_t* unit, unit_system_t* system);

    // --- reference count and flags (the contract owner_ptr_t relies on) ---

    // One more counted reference. The count saturates at 65535: such a unit is never freed
    // (reported once) rather than freed while referenced.
    void add_ref();
    // One reference less; at 0 the unit goes to the garbage list. Releasing a unit whose
    // count is already 0 is reported and changes nothing.
    void release_ref();
    // One reference less without garbage handling, also at 0 (ownership changes hands).
    void release_ref_no_garbage();
    uint16_t get_ref_count() const { return ref_count_; }

    bool is_alive() const { return (flags_ & FLAG_ALIVE) != 0; }
    bool is_owned() const { return (flags_ & FLAG_OWNED) != 0; }
    bool is_proxy() const { return (flags_ & FLAG_PROXY) != 0; }
    bool is_visited() const { return (flags_ & FLAG_VISITED) != 0; }
    bool is_queued() const { return (flags_ & FLAG_QUEUED) != 0; }
    void set_owned(bool owned) { set_flag(FLAG_OWNED, owned); }
    void set_visited(bool visited) { set_flag(FLAG_VISITED, visited); }
    uint8_t get_flags() const { return flags_; }
    // The index (0-7) of the unit's system and the system itself (null when it is gone).
    unsigned get_system_index() const { return flags_ & FLAG_SYSTEM_MASK; }
    unit_system_t* get_system() const;

    // Owner release: destroy, then one reference less (queued at 0). Null is ignored.
    // Releases nested more than 256 deep are finished by the outermost release before it
    // returns, so the depth of an owned tree does not limit its destruction.
    static void release_owned(unit_base_t* unit);
    // Link release: one reference less (queued at 0). Null is ignored.
    static void release_link(unit_base_t* unit);
    // Gets rid of a unit that its creator no longer wants: destroys it and, when nobody
    // holds a reference, queues it for deletion. Null is ignored.
    static void discard(unit_base_t* unit);

    // --- class-level operations every class's clone and destroy are built from ---

    // unit_base_t has no attributes: true.
    bool _clone_to(unit_base_t* target) const;
    // Copies the rows of d's own table from this unit into target, in table order. On the
    // first failing row logs "[unit] Failed to clone the the attribute ..." and answers
    // false; the rows after it are not copied.
    bool _clone_attributes_to(const unit_descriptor_t& d, unit_base_t* target) const;
    // Releases the rows of d's own table: owned units destroyed, links released, arrays of
    // values emptied (text stays until the destructor), ties handed to the tie handler.
    void _destroy_attributes(const unit_descriptor_t& d);

    // The member an attribute row describes. The row must belong to this unit's class
    // chain and T must be its storage type (unit_attr_storage.h).
    template <class T>
    T& attribute_member(const unit_attribute_t* attr)
    {
        return *reinterpret_cast<T*>(reinterpret_cast<unsigned char*>(this) + attr->offset);
    }
    template <class T>
    const T& attribute_member(const unit_attribute_t* attr) const
    {
        return *reinterpret_cast<const T*>(reinterpret_cast<const unsigned char*>(this) + attr->offset);
    }

    unit_base_t(const unit_base_t&) = delete;
    unit_base_t& operator=(const unit_base_t&) = delete;

protected:
    void set_flag(uint8_t flag, bool on) { flags_ = on ? uint8_t(flags_ | flag) : uint8_t(flags_ & ~flag); }

private:
    friend class unit_system_t;

    uint16_t ref_count_ = 0;
    uint8_t flags_;
};

// The clone of an abstract class: reported as "Attempt to instantiate abstract unit type.",
// null.
unit_base_t* unit_refuse_abstract_clone(const unit_base_t* unit);

// Copies every class level of source into its fresh clone copy (copy_levels is the
// class's own _clone_to). Clones nested more than 256 deep are finished by the outermost
// clone before it returns, so the depth of an owned tree does not limit its cloning.
// False when a copy failed; a failure in a finished-later clone fails the outermost one.
typedef bool (*unit_clone_levels_fn)(const unit_base_t* source, unit_base_t* copy);
bool unit_clone_attributes(const unit_base_t* source, unit_base_t* copy, unit_clone_levels_fn copy_levels);

}  // namespace zelvo
