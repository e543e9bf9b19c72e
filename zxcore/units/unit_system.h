// Unit systems and the garbage list.
//
// A `unit_system_t` is one world of units over a class bank: every unit records the index
// of its system (0-7) and the system creates units by class name or descriptor. At most 8
// systems exist at once; each takes the lowest free index. The host creates the engine's
// system, the shared engine library the common one.
//
// Units are reference counted (unit_base.h). A unit whose count falls to 0 goes to the one
// process-wide garbage list, which the host empties once per frame with clean_garbage,
// after all processes have run. The garbage list and the name tree (unit_name.h) exist
// while at least one system exists.
//
// Module-wide state without locks: main thread only.
#pragma once

#include <cstdint>

#include "zxcore/strings/string.h"
#include "zxcore/system/alloc.h"
#include "zxcore/units/unit_descriptor.h"

namespace zelvo {

class unit_bank_t;
class unit_t;

// One world of units. Owned by its creator; the bank must outlive it. Units of a
// destroyed system stay valid objects (they are still collected as garbage), but new
// ones are no longer created in it.
class unit_system_t : public zx_object_t {
public:
    static constexpr unsigned MAX_SYSTEMS = 8;
    static constexpr unsigned NO_INDEX = 8;  // the index of "none"

    // Takes the lowest free index and enters the table. A ninth system is reported
    // ("[unit] Can not create more unit systems - already UF_UNIT_SYTEMS_COUNT systems
    // exist.") and stays unusable: it gets index NO_INDEX, is_usable() is false and it
    // creates no units.
    explicit unit_system_t(unit_bank_t& bank);
    // Frees the index; the default becomes none when this was it. The last system empties
    // the garbage list first (deleting what was queued), then deletes the list and frees
    // the name tree's storage.
    virtual ~unit_system_t();

    // Makes this the default system; warns "[unit] Stealing the default unit system." when
    // a default already exists (this one included). Refused for an unusable system.
    void set_default();
    // The default system, or null.
    static unit_system_t* get_default();
    // The system of index (0-7), or null when the index is free or out of range.
    static unit_system_t* get_system(unsigned index);

    // A new unit (count 0, alive) of the descriptor's class in this system. An abstract
    // class is reported ("Attempt to instantiate abstract unit type.") and gives null; so
    // does a failed allocation (without report).
    unit_base_t* create_unit(const unit_descriptor_t& descriptor);
    // The same by class name; an unknown name gives null without a message.
    unit_base_t* create_unit(const string& class_name);
    // The forms for a system pointer that may be null (such as get_default()): a null
    // system is reported as "There is no default unit system." and gives null.
    static unit_base_t* create_unit(unit_system_t* system, const unit_descriptor_t& descriptor);
    static unit_base_t* create_unit(unit_system_t* system, const string& class_name);

    // The bank's descriptor of class_name, or null.
    const unit_descriptor_t* find_unit_type(const string& class_name) const;
    // The named unit (unit_name_t::find_unit), or null.
    static unit_t* find_unit(const string& name);

    // True when d or one of its parents is base; otherwise true only when d is the proxy
    // class (a proxy stands in for every class). False for a null d unless base is null.
    static bool inherits_from(const unit_descriptor_t* d, const unit_descriptor_t* base);
    // The same by fingerprint; false for a null d.
    static bool inherits_from(const unit_descriptor_t* d, uint32_t fingerprint);
    // The first row named name (exact) in d's own table, then its parent's, and so on;
    // null when d is null or nothing matches.
    static const unit_attribute_t* get_attribute_descriptor(const unit_descriptor_t* d, const string& name);
    // The class fingerprint of a full type name (unit_compute_fingerprint).
    static uint32_t compute_fingerprint(const string& type_name);

    // Queues unit for deletion at the next clean_garbage. A unit already queued is not
    // queued twice; without a garbage list (no system) the unit is not queued, and when the
    // list cannot grow it is not queued either (an error says so).
    static void add_to_garbage(unit_base_t* unit);
    // Deletes the queued units in queue order through their descriptors, including those
    // queued meanwhile by the destructors of deleted units, and empties the list. A unit
    // taken again since it was queued (count above 0) is left alone; a unit that was never
    // destroyed is destroyed first, so what it owns is released. Nothing without a list.
    static void clean_garbage();
    // The number of units waiting on the garbage list.
    static unsigned get_garbage_count();

    unit_bank_t& get_bank() const { return *bank_; }
    // 0-7, or NO_INDEX for a refused ninth system.
    unsigned get_index() const { return index_; }
    bool is_usable() const { return index_ < MAX_SYSTEMS; }

    unit_system_t(const unit_system_t&) = delete;
    unit_system_t& operator=(const unit_system_t&) = delete;

private:
    unit_bank_t* bank_;
    unsigned index_;
};

}  // namespace zelvo
