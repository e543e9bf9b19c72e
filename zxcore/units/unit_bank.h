// The class bank: unit classes by name.
//
// `unit_bank_t` maps class names (the type names without "_u"/"_t", as written in `.kvi`
// files) to class descriptors, so that units can be created from the names in a file.
// A new bank holds unit_base_t and unit_t; the game and the libraries register their own
// classes at their start-up. Descriptors are static data and are never freed.
#pragma once

#include "zxcore/collections/arrays/arrays_dyn.h"
#include "zxcore/collections/vptrhash.h"
#include "zxcore/strings/string.h"
#include "zxcore/units/unit_descriptor.h"

namespace zelvo {

// A registry of unit classes. Owned by whoever creates it (the host); unit systems refer
// to it and must not outlive it.
class unit_bank_t : public zx_object_t {
public:
    // Registers unit_base_t and unit_t.
    unit_bank_t();
    ~unit_bank_t();

    // Stores the descriptor under its class name: true. The same descriptor again: verbose
    // "[unit] Unit type '%s' registered twice.", true. Another descriptor of that name:
    // error "[unit] Attempt to register unit type '%s', but the type name is already
    // taken.", false, the bank unchanged.
    bool register_class(const unit_descriptor_t& descriptor);
    // Removes the descriptor's own entry: true. Nothing stored under its class name:
    // verbose, false. Another descriptor stored there: error, false, and that other
    // class stays registered.
    bool unregister_class(const unit_descriptor_t& descriptor);
    // The descriptor registered under name (exact, case-sensitive), or null.
    const unit_descriptor_t* get_descriptor(const string& name) const;
    // Empties the bank and registers unit_base_t and unit_t again.
    void reset();
    // The number of registered classes.
    unsigned get_class_count() const;
    // The class name of the i-th registered class, in registration order; null for an i
    // at or past get_class_count.
    const char* get_class_name(unsigned i) const;

    unit_bank_t(const unit_bank_t&) = delete;
    unit_bank_t& operator=(const unit_bank_t&) = delete;

private:
    void register_roots();

    vptrhash_t classes_;
    array_dyn_t<const unit_descriptor_t*> order_;  // registration order
};

}  // namespace zelvo
