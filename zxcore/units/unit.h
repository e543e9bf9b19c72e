// The named unit.
//
// `unit_t` (class name "unit") is a unit with a dotted name in the process-wide name tree
// (unit_name.h). It starts nameless; set_name gives it a name, and the name lasts until it
// is replaced, taken by take_name or the unit is deleted. destroy leaves the name in the
// tree but marks it dead, so the name no longer finds the unit while get_name still
// returns it.
#pragma once

#include "zxcore/units/unit_base.h"
#include "zxcore/units/unit_name.h"

namespace zelvo {

// The root of the named unit classes. Created and deleted like every unit (unit_base.h).
class unit_t : public unit_base_t {
public:
    typedef unit_t unit_self_t;
    typedef unit_base_t unit_parent_t;
    static constexpr string class_name{"unit"};
    static constexpr uint32_t fingerprint = unit_compute_fingerprint("unit_t");
    static const unit_descriptor_t unit_descriptor;
    static const unit_attribute_t unit_attributes[];

    // A live, nameless unit with count 0 in system.
    explicit unit_t(unit_system_t* system) : unit_base_t(system) {}

    // Marks the name dead, releases unit_t's own attributes, then unit_base_t::destroy.
    void destroy() override;
    unit_base_t* clone() const override;
    bool is_anonymous() const override;
    bool is_nameless() const override;
    bool get_name(mstring_t* out) const override;
    const unit_descriptor_t* get_descriptor() const override;
    bool _call_pre_save() override;
    bool _call_post_save() override;
    void _call_pre_load() override;
    bool _call_post_load() override;

    static unit_base_t* create_instance(unit_system_t* system);
    static bool register_class(unit_bank_t& bank);

    // Names the unit (unit_name_t::set_name with the reserved "_nameless" refused).
    bool set_name(const string& name);
    // Takes source's name (unit_name_t::take_name).
    void take_name(unit_t* source);
    // The name record (the reader names proxies through it with reserved names allowed).
    unit_name_t& get_name_record() { return name_; }
    const unit_name_t& get_name_record() const { return name_; }
    // The unit whose name record is record.
    static unit_t* from_name_record(unit_name_t* record);

    bool _clone_to(unit_base_t* target) const;

private:
    unit_name_t name_;
};

}  // namespace zelvo
