// The dialog of a road's signs ("Signs Properties").
//
// Lists the road's signs ("Sign #00" ...); a chosen sign shows its model, position along
// the road, height and side offset and its three boards, one at a time: the board's two
// cities, its road, its arrow and its compass direction. Every change acts on the sign at
// once ("Add" appends a sign at the middle of the road, "Remove" destroys the chosen one)
// and records that the road changed; "Close" ends the dialog and the caller rebuilds the
// road. Until a sign is chosen, its fields and boards are disabled. The dialog's context,
// when it names one of the road's signs, preselects it.
#pragma once

#include <cstdint>

#include "game/editor/dialogs/editor_dialog.h"

#pragma GCC visibility push(hidden)

namespace zelvo {

class road_item_u;
class sign_item_u;

class signs_dialog_t : public editor_dialog_t {
public:
    explicit signs_dialog_t(road_item_u* edited) : road(edited) {}

    uint32_t get_template_id() override;
    void on_init_dialog() override;
    void on_select_change(int id) override;
    void on_select_end(int id) override;
    void on_edit_change(int id) override;
    void on_button_a(int id) override;
    void on_button_b(int id) override;

    int32_t current_sign = -1;
    int32_t current_board = -1;
    road_item_u* road;

private:
    sign_item_u* sign() const;
    void refill();
    void choose_sign(int32_t index);
    void show_sign();
    void show_board(int32_t board);
    void enable_fields(bool is_on);
};

// Runs the signs dialog of the road with the sign preselected, unless the road is a
// terrain strip; answers whether it ran.
bool edit_item_signs(sign_item_u* sign, road_item_u* road);

}  // namespace zelvo

#pragma GCC visibility pop
