// The road's property dialog ("Road Edge Properties").
//
// Shows the road's look, surface and median materials, per side (left in the first
// column, right in the second) its railing, roadside model, terrain strip, vegetation,
// sidewalk and offsets in metres, and its option groups and check boxes (road_flags.h).
// The road kind ("Road", "City road", "Terrain") enables the control groups that kind
// uses; the median's material is offered only while the chosen look has a median.
//
// Storing (OK, "Use as defaults", "Edit Signs") writes every control that yields a value
// and, on a masked template, records the copy mask of the fields stored and the option
// groups chosen (changed_groups). A metre value whose centimetres do not fit the field is
// refused with a warning in the log and the field kept; a negative quad count is refused;
// a larger count than 64 is stored as 64. "Reset Stamps" destroys the road's stamps at
// once and records the change, so that a cancelled dialog still refreshes the road.
#pragma once

#include <cstdint>

#include "game/editor/dialogs/editor_dialog.h"

#pragma GCC visibility push(hidden)

namespace zelvo {

class road_item_u;

class road_edge_dialog_t : public editor_dialog_t {
public:
    explicit road_edge_dialog_t(road_item_u* road) : target(road) {}

    uint32_t get_template_id() override;
    void on_init_dialog() override;
    void on_store() override;
    void on_select_end(int id) override;
    void on_button_a(int id) override;
    void on_button_b(int id) override;

    road_item_u* target;

private:
    // Enables the control groups of the kind's radio (1102-1104) and labels the sizes.
    void apply_kind(int id);
    // Offers "Center shader" when the chosen look has a median, else clears it.
    void apply_centre_rule();
    // The median half width of the chosen look (the target's without a choice); -1 when the
    // world data has no such look.
    float chosen_centre_width();
};

// Runs the road's dialog and, on "Edit Signs" for a road that is not a terrain strip, the
// road's signs dialog (then answering 1). The answer is the dialog's result; the record of
// a changed target (editor_dialog.h) holds when either dialog changed the road at once.
int32_t road_edit_properties(road_item_u* road);

}  // namespace zelvo

#pragma GCC visibility pop
