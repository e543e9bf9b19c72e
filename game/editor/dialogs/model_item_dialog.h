// The model item's property dialog ("Model Item Properties").
//
// Shows and stores the position of the model's node, the rotation (degrees) and scale,
// the model (an index into the world data's model list, shown by the descriptor's name),
// its variant (a look of the chosen model) and the distance type. Choosing another model
// refills the variants and selects the first.
#pragma once

#include "game/editor/dialogs/editor_dialog.h"

#pragma GCC visibility push(hidden)

namespace zelvo {

class model_item_u;

class model_item_dialog_t : public editor_dialog_t {
public:
    explicit model_item_dialog_t(model_item_u* model) : target(model) {}

    uint32_t get_template_id() override;
    void on_init_dialog() override;
    void on_store() override;
    void on_select_change(int id) override;

    model_item_u* target;

private:
    void fill_variants(uint32_t look);
};

}  // namespace zelvo

#pragma GCC visibility pop
