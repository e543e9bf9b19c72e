// The game's drop-down choice.
//
// A dropdown is a group that owns a button, the "_drop button", showing the chosen entry,
// and shows a list (placed as its child by the window's ".esc" file) while it is open. A
// click on the button opens or closes the list, with the window's events captured for the
// dropdown while open; choosing an entry shows its markup on the button through the look
// formats n_pml, s_pml, p_pml and d_pml (their first "%s" takes the entry's markup),
// closes the list and reports action 22 with the dropdown as source. Escape (the control
// callback's "back") and a notification with 8 close it as well. Without a list the
// dropdown is inactive. Not registered itself: the common dropdown derives from it.
#pragma once

#include <cstdint>

#include "game/ui/components/ui_comp_list.h"
#include "zxshared/memory/dstring.h"
#include "zxshared/ui/ui_group.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// Created in place by the entity class registry like every view (see ui_view.h).
class ui_comp_dropdown_t : public ui_group_t {
    ZX_EVALUES(ui_comp_dropdown_t);

    // The group's construction; looks "%s", not fitting.
    ui_comp_dropdown_t();
    ~ui_comp_dropdown_t() override;

    // The group's handler; a changed list_management or a pending rebuild runs the build.
    void handler() override;
    // At level 0 the references on the drop button and the list go.
    int destroy(int level) override;
    // The group's, then the build.
    void ui_setup() override;
    // While open, "back" closes the list and is consumed; then the group's.
    void handle_event(ui_event_t* event) override;
    // The list's and the drop button's actions (see ui_comp_dropdown.cpp).
    bool action(ui_view_t* source, ui_action_type type, ui_act_param_t* param) override;
    // The group's; 8 closes the list.
    void notify(unsigned bits) override;
    // Coords (1) move the button along, public (16) rebuilds, layer (32) moves the button.
    void changed(unsigned bits) override;
    // The drop button is never public.
    bool public_component(c_item_t* child) override;

    // The button's empty look, then the list's item looks again.
    virtual void refresh();
    // Spawns the check button with the empty looks; null when it cannot be had.
    virtual c_item_t* create_drop_button();
    // The button's four looks from the formats with text.
    virtual void set_button_look(c_item_t* button, const char* text);

    // Opens or closes: the button's pressed state and the list's visibility follow.
    void set_open(bool on);
    // Selects entry index of the list without reporting it; false without a list or when
    // the list refuses the index.
    bool set_selection(int index);
    // Makes the button once, finds or drops the list and places it (see the source).
    void build();

    dstring_t n_pml;
    dstring_t s_pml;
    dstring_t p_pml;
    dstring_t d_pml;
    uint8_t list_management = 0;
    uint8_t list_management_changes = 0;

    c_item_t* drop_button = nullptr;
    uint8_t button_made = 0;
    c_item_t* list = nullptr;
    uint8_t open = 0;
    uint8_t rebuild = 0;
    ui_list_entry_t selection;
    uint8_t has_selection = 0;
    uint8_t quiet = 0;

private:
    void capture(bool on);
};

}  // namespace zelvo

#pragma GCC visibility pop
