/*
 * Makes the drop button of a dropdown a template-driven button and copies that button's fixed size
 * back to the dropdown. The base class asks for the button through create_drop_button() and
 * updates its text through set_button_look(). handler() passes on a changed look, runs the base
 * handler, then calls take_button_size().
 */
#include "game/ui/components/ui_comp_common_dropdown.h"

#include <cmath>

#include "game/game_evalue.h"
#include "game/ui/components/ui_common_look.h"
#include "game/ui/components/ui_comp_button.h"
#include "zxshared/ui/ui_hold.h"
#include "zxshared/ui/ui_state.h"

namespace zelvo {

namespace {

const int32_t FIRST_LOOK = 0;

}  // namespace

// clang-format off
ZX_EVALUE_TABLE(ui_comp_common_dropdown_t, ui_comp_dropdown_t,
    ZX_EVALUE("look", look, game_ev_int).defaults(&FIRST_LOOK).changes(ZX_EV_AT(look_changes)),
    ZX_EVALUE("p_pml", p_pml, game_ev_dstring).defaults("").flag_bits(GAME_EVALUE_REDECLARED),
    ZX_EVALUE("d_pml", d_pml, game_ev_dstring).defaults("").flag_bits(GAME_EVALUE_REDECLARED),
    ZX_EVALUE("s_pml", s_pml, game_ev_dstring).defaults("").flag_bits(GAME_EVALUE_REDECLARED),
    ZX_EVALUE("n_pml", n_pml, game_ev_dstring).defaults("").flag_bits(GAME_EVALUE_REDECLARED));
// clang-format on

ui_comp_common_dropdown_t::ui_comp_common_dropdown_t()
{
    // The base constructor fills these with "%s"; they are emptied to agree with the defaults
    // redeclared in the table.
    n_pml = "";
    s_pml = "";
    p_pml = "";
    d_pml = "";
}

ui_comp_common_dropdown_t::~ui_comp_common_dropdown_t() = default;

c_item_t* ui_comp_common_dropdown_t::create_drop_button()
{
    c_item_t* item = ui_spawn_ci("ui.comp.common.button");
    if (!item) return nullptr;
    // The look is set before build() initialises the returned item with ui_init_ci().
    ui_set_button_look(item, look);
    ui_hold_t hold(item);
    ui_view_t* view = hold.view();
    if (view && (view->user_type_bits & UI_TYPE_BUTTON))
        static_cast<ui_comp_button_t*>(view)->button_type = UI_BUTTON_CHECK;
    return item;
}

void ui_comp_common_dropdown_t::set_button_look(c_item_t* button, const char* text)
{
    ui_set_button_texts(button, text);
}

void ui_comp_common_dropdown_t::take_button_size()
{
    if (!drop_button) return;
    ui_hold_t hold(drop_button);
    ui_view_t* button = hold.view();
    if (!button) return;
    template_size_flags = button->template_size_flags;
    bool is_resized = false;
    if (!(template_size_flags & UI_TEMPLATE_NO_WIDTH)) {
        // The left and bottom edges stay put and the opposite ones move: with left 10 and a button
        // 120 wide, right becomes 130.
        coords.right = coords.left + std::fabs(button->coords.right - button->coords.left);
        is_resized = true;
    }
    if (!(template_size_flags & UI_TEMPLATE_NO_HEIGHT)) {
        coords.top = coords.bottom + std::fabs(button->coords.top - button->coords.bottom);
        is_resized = true;
    }
    // The dropdown's changed() gives the new rectangle to the drop button.
    if (is_resized) changed(UI_CHANGED_COORDS);
}

void ui_comp_common_dropdown_t::handler()
{
    // Bit 4 stays set across the base handler, since the size step below tests it again; clearing
    // it here would skip that step.
    if ((look_changes & 4) && drop_button) ui_set_button_look(drop_button, look);
    ui_comp_dropdown_t::handler();
    if (look_changes & 4) {
        look_changes = static_cast<uint8_t>(look_changes & ~4);
        take_button_size();
    }
}

}  // namespace zelvo
