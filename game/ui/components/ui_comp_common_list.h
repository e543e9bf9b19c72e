// The common list: a list whose entries show on common buttons of one look template.
//
// A window gives the list a template number (`look`) of "/def/ui/btn.def"; every item
// button is a "ui.comp.common.button" of that look with the entry's text as both its
// texts, and when the template fixes the buttons' width or height the list takes it as its
// item width or height. A change of look is applied in the next frame (the first frame
// applies the look the window gave). Registered as "ui.comp.common.list".
#pragma once

#include <cstdint>

#include "game/ui/components/ui_common_component.h"
#include "game/ui/components/ui_comp_list.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// Created in place by the entity class registry like every view (see ui_view.h).
class ui_comp_common_list_t : public ui_common_component_t<ui_comp_list_t, ui_comp_common_list_t> {
    ZX_EVALUES(ui_comp_common_list_t);

    static constexpr const char* TEMPLATE_FILE = "/def/ui/btn.def";

    // The list's construction; the look pending for the first frame.
    ui_comp_common_list_t();
    ~ui_comp_common_list_t() override;

    // A pending look goes to every item button before the list's handler, and the item
    // size is taken from the first button after it.
    void handler() override;
    // A common button of the list's look; null when it cannot be had.
    c_item_t* create_item() override;
    // The button's value and value2 become the text.
    void set_item_text(c_item_t* item, const char* text) override;

    int32_t look = 0;
    uint8_t look_changes = 4;
    uint8_t is_attached = 0;

private:
    void take_item_size();
};

}  // namespace zelvo

#pragma GCC visibility pop
