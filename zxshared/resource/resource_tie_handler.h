// The shared library's resource-tie handler.
//
// The unit system leaves attributes of types 51 (one resource tie) and 52 (an array of
// them) to the one installed unit_resource_tie_t (zxcore/units/unit_resource_tie.h). This
// handler keeps them as resource_tie_t members and arrays (resource_tie.h), so that every
// write, clone and destruction keeps the items' reference counts right; unit files name the
// resources by their items' names, and loading a name asks the host's memory manager for
// that item (found, or created and bound without being loaded). The library installs it in
// zxshared_init and puts a base handler back in zxshared_shutdown.
//
// Array positions follow the unit system's: all bits set means the end (append) or the last
// element (remove). The handler has no state.
#pragma once

#include "zxcore/units/unit_resource_tie.h"

namespace zelvo {

class resource_tie_handler_t : public unit_resource_tie_t {
public:
    bool get_resource_name(mstring_t* out, unit_base_t* value) override;
    bool check_resource_type(unit_base_t* value) override;
    void destroy_value(unit_base_t* unit, const unit_attribute_t* attr) override;
    void destroy_array(unit_base_t* unit, const unit_attribute_t* attr) override;
    bool clone_value(const unit_base_t* source, const unit_attribute_t* attr, unit_base_t* target) override;
    bool clone_array(const unit_base_t* source, const unit_attribute_t* attr, unit_base_t* target) override;
    // The attribute's own load function when its domain has one, else the memory manager's
    // named item (request type 1) and its unit; null when there is none.
    unit_base_t* load(const string& resource_name, unit_base_t* unit, const unit_attribute_t* attr) override;
    // Adds and drops one reference, so that an item nobody took is handled as unreferenced.
    void unload(unit_base_t* value, unit_base_t* unit, const unit_attribute_t* attr) override;
    bool remove_element(unit_base_t* unit, const unit_attribute_t* attr, unsigned index) override;
    bool get_array_size(const unit_base_t* unit, const unit_attribute_t* attr, unsigned* out) override;
    bool set_array_capacity(unit_base_t* unit, const unit_attribute_t* attr, unsigned capacity) override;
    bool get_value(const unit_base_t* unit, const unit_attribute_t* attr, unit_base_t** out) override;
    bool get_element(const unit_base_t* unit, const unit_attribute_t* attr, unsigned index,
                     unit_base_t** out) override;
    bool get_array_copy(const unit_base_t* unit, const unit_attribute_t* attr, array_t<unit_base_t*>* out) override;
    // Writes refuse a unit that is no resource unit.
    bool set_value(unit_base_t* unit, const unit_attribute_t* attr, unit_base_t* value) override;
    bool set_element(unit_base_t* unit, const unit_attribute_t* attr, unsigned index, unit_base_t* value) override;
    // Position all bits set or the last index: appended; a lower index: inserted after that
    // element; any other position fails.
    bool append_value(unit_base_t* unit, const unit_attribute_t* attr, unsigned position,
                      unit_base_t* value) override;
    // An index below the count: inserted before that element; any other position fails.
    bool prepend_value(unit_base_t* unit, const unit_attribute_t* attr, unsigned position,
                       unit_base_t* value) override;
};

}  // namespace zelvo
