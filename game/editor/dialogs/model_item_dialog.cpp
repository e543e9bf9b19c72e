/*
 * Moves a model item's values into the dialog's controls when it opens and back into the item on
 * store. The variant list depends on the chosen model, so it is rebuilt by fill_variants() both at
 * opening and whenever box 1020 changes. The position belongs to the item's node, not to the item
 * itself.
 */
#include "game/editor/dialogs/model_item_dialog.h"

#include "game/editor/dialogs/item_dialog_support.h"
#include "game/editor/dialogs/item_dialog_templates.h"
#include "game/management/resource_server_unit.h"
#include "game/world/models/model_item.h"
#include "game/world/network/node_item.h"

namespace zelvo {

uint32_t model_item_dialog_t::get_template_id()
{
    return ITEM_DIALOG_MODEL;
}

void model_item_dialog_t::fill_variants(uint32_t look)
{
    // The item's own model is the fallback for a box 1020 without a selection; an index outside
    // the model list leaves the variants empty.
    uint32_t model = target->model;
    combo_get_data(1020, &model);
    combo_clear(1021);
    const resource_server_u* data = item_dialog_world_data();
    if (data && model < uint32_t(data->models.count)) item_dialog_add_looks(*this, 1021, data->models[int32_t(model)].model.get());
    combo_select_data(1021, look);
}

void model_item_dialog_t::on_init_dialog()
{
    model_item_u* m = target;
    const node_item_u* node = m->node.get();
    for (int i = 0; i < 3; ++i) {
        if (node) set_float(1000 + i, node->position[unsigned(i)]);
        set_float(1003 + i, m->rotation[unsigned(i)]);
        set_float(1006 + i, m->scale[unsigned(i)]);
    }
    combo_clear(1020);
    if (const resource_server_u* data = item_dialog_world_data()) {
        for (int32_t i = 0; i < data->models.count; ++i)
            combo_add(1020, item_dialog_resource_name(data->models[i].model.get_item()).c_str(), uint32_t(i));
    }
    combo_select_data(1020, m->model);
    // Box 1020 must have its selection by now, because fill_variants() reads the model from it.
    fill_variants(m->look);
    combo_clear(1022);
    fill_distance_types(1022);
    combo_select_data(1022, m->lod_class);
}

void model_item_dialog_t::on_select_change(int id)
{
    if (id == 1020) fill_variants(0);
}

void model_item_dialog_t::on_store()
{
    model_item_u* m = target;
    node_item_u* node = m->node.get();
    for (int i = 0; i < 3; ++i) {
        const unsigned k = unsigned(i);
        // Without a node the position boxes are ignored, just as they were left unfilled at
        // opening.
        if (node) get_float(1000 + i, &node->position[k]);
        get_float(1003 + i, &m->rotation[k]);
        get_float(1006 + i, &m->scale[k]);
    }
    combo_get_data(1020, &m->model);
    combo_get_data(1021, &m->look);
    uint8_t lod = 0;
    if (combo_get_data(1022, &lod)) m->lod_class = lod;
}

}  // namespace zelvo
