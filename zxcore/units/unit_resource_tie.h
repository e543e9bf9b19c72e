// The resource-tie handler.
//
// Attributes of types 51 and 52 hold references to resources that live outside the unit
// system (materials, textures and the like). The unit system does not know how such a
// reference is stored, named, loaded or released: every operation on them goes through
// the one installed `unit_resource_tie_t`. Constructing a handler installs it (replacing,
// without deleting, the one before); destroying the installed handler leaves none.
//
// The core library installs this base class at its start-up (unit_resource_tie_startup):
// every operation of it refuses with a "[unit] ..." report through v_abort_fail. The
// shared engine library derives the real handler and installs it at its own start-up, so
// units read, write and clone resource ties only while that library runs.
//
// A tie value is one pointer-sized value, a unit pointer as the accessors see it; null
// means no resource.
#pragma once

#include "zxcore/collections/arrays/array.h"
#include "zxcore/strings/mstring.h"
#include "zxcore/system/alloc.h"

namespace zelvo {

class unit_base_t;
struct unit_attribute_t;

// The handler of resource-tie attributes. Handlers come from the allocation hooks (new of
// this class or a derived one); whoever installs one owns it.
class unit_resource_tie_t : public zx_object_t {
public:
    // Installs this handler.
    unit_resource_tie_t();
    // Uninstalls this handler when it is the installed one; a handler that was replaced
    // leaves the installed one alone.
    virtual ~unit_resource_tie_t();

    // The resource's name into out (the writer quotes it). Base: out emptied, refused.
    virtual bool get_resource_name(mstring_t* out, unit_base_t* value);
    // Whether value is a resource this handler knows. Base: true for null only.
    virtual bool check_resource_type(unit_base_t* value);
    // Release of a tie (51) or tie array (52) attribute when its unit is destroyed.
    virtual void destroy_value(unit_base_t* unit, const unit_attribute_t* attr);
    virtual void destroy_array(unit_base_t* unit, const unit_attribute_t* attr);
    // Copies the attribute from source into target when source is cloned; false fails
    // the clone.
    virtual bool clone_value(const unit_base_t* source, const unit_attribute_t* attr, unit_base_t* target);
    virtual bool clone_array(const unit_base_t* source, const unit_attribute_t* attr, unit_base_t* target);
    // The tie value of the named resource for the attribute, or null. Base: refused, null.
    virtual unit_base_t* load(const string& resource_name, unit_base_t* unit, const unit_attribute_t* attr);
    // Gives a loaded value back when it could not be stored.
    virtual void unload(unit_base_t* value, unit_base_t* unit, const unit_attribute_t* attr);
    // The typed access of tie attributes; positions and indexes as for every array
    // attribute (all bits set: the end, or the last element).
    virtual bool remove_element(unit_base_t* unit, const unit_attribute_t* attr, unsigned index);
    virtual bool get_array_size(const unit_base_t* unit, const unit_attribute_t* attr, unsigned* out);
    virtual bool set_array_capacity(unit_base_t* unit, const unit_attribute_t* attr, unsigned capacity);
    virtual bool get_value(const unit_base_t* unit, const unit_attribute_t* attr, unit_base_t** out);
    virtual bool get_element(const unit_base_t* unit, const unit_attribute_t* attr, unsigned index,
                             unit_base_t** out);
    virtual bool get_array_copy(const unit_base_t* unit, const unit_attribute_t* attr,
                                array_t<unit_base_t*>* out);
    virtual bool set_value(unit_base_t* unit, const unit_attribute_t* attr, unit_base_t* value);
    virtual bool set_element(unit_base_t* unit, const unit_attribute_t* attr, unsigned index,
                             unit_base_t* value);
    virtual bool append_value(unit_base_t* unit, const unit_attribute_t* attr, unsigned position,
                              unit_base_t* value);
    virtual bool prepend_value(unit_base_t* unit, const unit_attribute_t* attr, unsigned position,
                               unit_base_t* value);

    // The installed handler, or null.
    static unit_resource_tie_t* get_instance();
    // Deletes the installed handler; nothing when none is installed.
    static void destroy_instance();

    unit_resource_tie_t(const unit_resource_tie_t&) = delete;
    unit_resource_tie_t& operator=(const unit_resource_tie_t&) = delete;
};

// The core library's start-up object for the handler: creates one base handler through
// the allocation hooks and installs it, so that a handler always exists; a default made
// by an earlier start-up is deleted afterwards. Nothing is created when there is no memory.
void unit_resource_tie_startup();
// Deletes the default handler that unit_resource_tie_startup made (uninstalling it when it
// is still the installed one). A handler installed over it belongs to its installer and
// is left alone.
void unit_resource_tie_shutdown();

}  // namespace zelvo
