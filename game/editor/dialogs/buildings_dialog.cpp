/*
 * Carries a buildings row's settings between the item and the dialog's controls. Opening fills the
 * boxes and selects the row's values, changing the first building refills the look box, and
 * storing writes the controls back. The boxes are read by the data of the selected entry, not by
 * its position.
 */
#include "game/editor/dialogs/buildings_dialog.h"

#include <cstdio>

#include "game/editor/dialogs/item_dialog_support.h"
#include "game/editor/dialogs/item_dialog_templates.h"
#include "game/management/base_ctrl_unit.h"
#include "game/management/resource_server_unit.h"
#include "game/model/model_desc.h"
#include "game/world/buildings/buildings_item.h"
#include "game/world/items/current_world.h"

namespace zelvo {

uint32_t buildings_edge_dialog_t::get_template_id()
{
    return ITEM_DIALOG_BUILDINGS;
}

void buildings_edge_dialog_t::fill_looks(uint32_t look)
{
    uint32_t first = target->first_building;
    // The stored building stands in while the box has no selection, because a failed read leaves
    // first unchanged.
    combo_get_data(1021, &first);
    combo_clear(1022);
    const resource_server_u* data = item_dialog_world_data();
    model_desc_u* descriptor =
        data && first < uint32_t(data->building_models.count) ? data->building_models[int32_t(first)].model.get() : nullptr;
    if (!descriptor) {
        // A first building that the list does not show has no looks to offer: the box
        // stays empty and the stored look is kept.
        if (first != BUILDINGS_NO_FIRST) return;
        combo_add(1022, " Generic", BUILDINGS_NO_FIRST);
        combo_select_data(1022, BUILDINGS_NO_FIRST);
        return;
    }
    const uint32_t count = item_dialog_add_looks(*this, 1022, descriptor);
    // With 3 looks, a look of 3 or above selects look 0.
    combo_select_data(1022, look < count ? look : 0);
}

void buildings_edge_dialog_t::on_init_dialog()
{
    buildings_item_u* b = target;
    const resource_server_u* data = item_dialog_world_data();
    combo_clear(1020);
    combo_clear(1021);
    if (data) {
        for (int32_t i = 0; i < data->building_schemes.count; ++i)
            combo_add(1020, data->building_schemes[i].name.c_str(), uint32_t(i));
        for (int32_t i = 0; i < data->building_models.count; ++i) {
            const c_item_t* item = data->building_models[i].model.get_item();
            // Skipped models leave gaps in the data: without an item at 1, the entries carry 0 and
            // 2.
            if (item) combo_add(1021, item_dialog_resource_name(item).c_str(), uint32_t(i));
        }
    }
    combo_add(1021, " Generic", BUILDINGS_NO_FIRST);
    combo_select_data(1020, b->scheme);
    combo_select_data(1021, b->first_building);
    // Comes after the selection in 1021, which fill_looks reads.
    fill_looks(b->first_look);

    const base_ctrl_u* world = current_world();
    char text[96];
    snprintf(text, sizeof text, "Edge index : %d    length : %.2f m", world ? int32_t(world->get_item_index(b)) : -1,
             double(b->length));
    set_control_text(902, text);
    set_int(1000, int32_t(b->random_seed));
    combo_clear(1023);
    fill_distance_types(1023);
    combo_select_data(1023, b->lod_class);
    set_check(1130, b->item_flags & BUILDINGS_NO_ACCESSORY);
}

void buildings_edge_dialog_t::on_select_change(int id)
{
    // The old look was a number within another model, so the new one starts at look 0.
    if (id == 1021) fill_looks(0);
}

void buildings_edge_dialog_t::on_store()
{
    buildings_item_u* b = target;
    // A box without a selection leaves its field as it was, which keeps the first look when 1022
    // is empty.
    combo_get_data(1020, &b->scheme);
    combo_get_data(1021, &b->first_building);
    combo_get_data(1022, &b->first_look);
    int32_t seed = 0;
    // Seed 4294967295 is shown as -1 and read back to the same bits; 3000000000 is too big for
    // get_int and goes through get_uint. Text that neither accepts keeps the old seed.
    if (get_int(1000, &seed)) {
        b->random_seed = uint32_t(seed);
    } else {
        get_uint(1000, &b->random_seed);
    }
    uint8_t lod = 0;
    if (combo_get_data(1023, &lod)) b->lod_class = lod;
    b->item_flags = get_check(1130) ? (b->item_flags | BUILDINGS_NO_ACCESSORY) : (b->item_flags & ~BUILDINGS_NO_ACCESSORY);
}

}  // namespace zelvo
