// The common dropdown: a dropdown whose drop button is a common button of a look template.
//
// A window gives the dropdown a template number (`look`) of "/def/ui/btn.def"; its drop
// button is a "ui.comp.common.button" (a check button) of that look showing the chosen
// entry as both its texts, and when the template fixes the button's width or height the
// dropdown takes that size. Its list child is typically a common list. A change of look is
// applied in the next frame (the first frame applies the look the window gave). Registered
// as "ui.comp.common.dropdown".
#pragma once

#include <cstdint>

#include "game/ui/components/ui_common_component.h"
#include "game/ui/components/ui_comp_dropdown.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// Created in place by the entity class registry like every view (see ui_view.h).
class ui_comp_common_dropdown_t : public ui_common_component_t<ui_comp_dropdown_t, ui_comp_common_dropdown_t> {
    ZX_EVALUES(ui_comp_common_dropdown_t);

    static constexpr const char* TEMPLATE_FILE = "/def/ui/btn.def";

    // The dropdown's construction; the look pending for the first frame.
    ui_comp_common_dropdown_t();
    ~ui_comp_common_dropdown_t() override;

    // A pending look goes to the drop button before the dropdown's handler, and the
    // dropdown takes the button's fixed size after it.
    void handler() override;
    // A common check button of the dropdown's look; null when it cannot be had.
    c_item_t* create_drop_button() override;
    // The button's value and value2 become the text.
    void set_button_look(c_item_t* button, const char* text) override;

    int32_t look = 0;
    uint8_t look_changes = 4;
    uint8_t is_attached = 0;

private:
    void take_button_size();
};

}  // namespace zelvo

#pragma GCC visibility pop
