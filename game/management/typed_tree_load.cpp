/*
 * Holds the loaded root in an owning pointer while it is tested, and lets go of it only for a root
 * that passes.
 */
#include "game/management/typed_tree_load.h"

#include "zxcore/strings/mstring.h"
#include "zxcore/units/unit_base.h"
#include "zxcore/units/unit_system.h"
#include "zxcore/units/unit_text_load.h"

namespace zelvo {

owner_ptr_t<unit_base_t>::ret_t unit_load_typed_tree(unit_load_t& reader, const char* expected_class)
{
    owner_ptr_t<unit_base_t> root(reader.load_tree_generic());
    if (!root) return owner_ptr_t<unit_base_t>::ret_t();
    if (!root->is_alive()) {
        root.reset();
        return owner_ptr_t<unit_base_t>::ret_t();
    }
    const unit_system_t* system = root->get_system();
    // Looked up in the root's own unit system; without one, expected is null and the root is
    // refused below.
    const unit_descriptor_t* expected = system ? system->find_unit_type(string(expected_class)) : nullptr;
    if (!expected || !unit_system_t::inherits_from(root->get_descriptor(), expected)) {
        // The message needs the root, so it comes before the reset.
        reader.report_bad_type(root.get(), expected_class);
        root.reset();
        return owner_ptr_t<unit_base_t>::ret_t();
    }
    return root.release();
}

}  // namespace zelvo
