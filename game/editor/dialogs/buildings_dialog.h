// The buildings row's property dialog ("Buildings Edge Properties").
//
// Shows and stores the row's scheme, its first building (a building model shown by its
// descriptor's name; models without a descriptor are not offered; " Generic" for none),
// the first building's look (" Generic" alone for a generic first building; a first look
// at or past the model's look count is shown as look 0), the random seed (shown signed,
// stored as its 32 bits), the distance type and "No Acc" (flag bit 0). A text shows the
// row's index and length. Choosing another first building refills the looks.
#pragma once

#include "game/editor/dialogs/editor_dialog.h"

#pragma GCC visibility push(hidden)

namespace zelvo {

class buildings_item_u;

class buildings_edge_dialog_t : public editor_dialog_t {
public:
    explicit buildings_edge_dialog_t(buildings_item_u* row) : target(row) {}

    uint32_t get_template_id() override;
    void on_init_dialog() override;
    void on_store() override;
    void on_select_change(int id) override;

    buildings_item_u* target;

private:
    void fill_looks(uint32_t look);
};

}  // namespace zelvo

#pragma GCC visibility pop
