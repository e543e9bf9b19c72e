/*
 * Registers the two unit classes of the save index and appends rows to it. A row is created,
 * marked owned, referenced and filled, and handed to the table last, so a failure at any step
 * leaves the table's rows untouched.
 */
#include "game/management/save_meta_data.h"

#include "zxcore/text/path.h"
#include "zxcore/units/unit_system.h"

namespace zelvo {

namespace {

const unit_attr_t<UNIT_ATTR_OWNED_UNIT_ARRAY> row_domain = {&save_meta_data_u::unit_descriptor, true};

}  // namespace

ZX_UNIT_DEFINE(save_meta_data_u,
    ZX_UNIT_ATTR(save_name, TEXT),
    ZX_UNIT_ATTR(file_name, TEXT),
    ZX_UNIT_ATTR(time, TEXT),
    ZX_UNIT_ATTR(map_name, TEXT));

ZX_UNIT_DEFINE(save_meta_data_table_u, ZX_UNIT_ATTR(meta_data_table, OWNED_UNIT_ARRAY, &row_domain));

bool save_meta_data_table_u::add(const string& save_name, const string& file_name, const string& time,
                                 const string& map_path)
{
    unit_system_t* system = unit_system_t::get_default();
    unit_base_t* unit = system ? system->create_unit(save_meta_data_u::unit_descriptor) : nullptr;
    if (!unit) return false;
    // Held as an element of the owned array from here: owned flag and one reference.
    unit->set_owned(true);
    // The array takes over this reference on append, so no second add_ref follows.
    unit->add_ref();
    save_meta_data_u* row = static_cast<save_meta_data_u*>(unit);
    string_dyn_t base;
    // The chain stops at the first text that fails; the half-filled row is then released below
    // without having reached the table.
    const bool is_filled = row->save_name.assign(save_name) && row->file_name.assign(file_name) &&
                           row->time.assign(time) && v_fnsplit(map_path, nullptr, &base, nullptr) &&
                           row->map_name.assign(base);
    if (!is_filled || !meta_data_table.append(unit)) {
        unit_base_t::release_owned(unit);
        return false;
    }
    return true;
}

}  // namespace zelvo
