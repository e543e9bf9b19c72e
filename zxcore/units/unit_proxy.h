// The unit proxy.
//
// `unit_proxy_u` (class name "unit_proxy") stands in for a unit that is referred to by
// name before it exists: the reader binds names and references across a file through
// proxies and points them at the real unit once it is read. A proxy is taken for a unit
// of every class (unit_system_t::inherits_from), so it can sit in any unit attribute
// meanwhile.
#pragma once

#include "zxcore/units/unit.h"

namespace zelvo {

// A named stand-in for another unit. Created by the reader like any unit; it owns the
// unit it stands for through target_owner and links it through target.
class unit_proxy_u : public unit_t {
public:
    typedef unit_proxy_u unit_self_t;
    typedef unit_t unit_parent_t;
    static constexpr string class_name{"unit_proxy"};
    static constexpr uint32_t fingerprint = unit_compute_fingerprint("unit_proxy_u");
    static const unit_descriptor_t unit_descriptor;
    static const unit_attribute_t unit_attributes[];

    // A proxy (flag 0x10) with both targets null.
    explicit unit_proxy_u(unit_system_t* system);

    // Destroys and releases target_owner, releases target, nulls both, then unit_t::destroy.
    void destroy() override;
    // A new proxy in the same system with both targets null; nothing else is copied.
    unit_base_t* clone() const override;
    const unit_descriptor_t* get_descriptor() const override;

    static unit_base_t* create_instance(unit_system_t* system);
    static bool register_class(unit_bank_t& bank);

    unit_base_t* target_owner = nullptr;  // owning pointer (as type 47) to the unit stood for
    unit_base_t* target = nullptr;        // counted link (as type 49) to the same unit
};

}  // namespace zelvo
