/*
 * Shows list entries on template-driven buttons and sizes the list's items after them. The base
 * list obtains its buttons from create_item() and their texts from set_item_text(). When the look
 * changes, handler() updates the existing buttons, lets the base handler run, and then has
 * take_item_size() measure the first button and lay the list out again.
 */
#include "game/ui/components/ui_comp_common_list.h"

#include <cmath>

#include "game/game_evalue.h"
#include "game/ui/components/ui_common_look.h"
#include "zxcore/collections/vptrlist.h"
#include "zxshared/ui/ui_hold.h"
#include "zxshared/ui/ui_state.h"

namespace zelvo {

namespace {

const int32_t FIRST_LOOK = 0;

}  // namespace

// clang-format off
ZX_EVALUE_TABLE(ui_comp_common_list_t, ui_comp_list_t,
    ZX_EVALUE("look", look, game_ev_int).defaults(&FIRST_LOOK).changes(ZX_EV_AT(look_changes)),
    ZX_EVALUE("p_pml", p_pml, game_ev_dstring).defaults("").changes(ZX_EV_AT(items_changed))
        .flag_bits(GAME_EVALUE_REDECLARED),
    ZX_EVALUE("d_pml", d_pml, game_ev_dstring).defaults("").changes(ZX_EV_AT(items_changed))
        .flag_bits(GAME_EVALUE_REDECLARED),
    ZX_EVALUE("s_pml", s_pml, game_ev_dstring).defaults("").changes(ZX_EV_AT(items_changed))
        .flag_bits(GAME_EVALUE_REDECLARED),
    ZX_EVALUE("n_pml", n_pml, game_ev_dstring).defaults("").changes(ZX_EV_AT(items_changed))
        .flag_bits(GAME_EVALUE_REDECLARED));
// clang-format on

ui_comp_common_list_t::ui_comp_common_list_t()
{
    // Empty to match the redeclared defaults; the looks come from each button's own template.
    n_pml = "";
    s_pml = "";
    p_pml = "";
    d_pml = "";
}

ui_comp_common_list_t::~ui_comp_common_list_t() = default;

c_item_t* ui_comp_common_list_t::create_item()
{
    c_item_t* item = ui_spawn_ci("ui.comp.common.button");
    // New buttons get the current look at once, so handler() only has to update those already in
    // the list.
    if (item) ui_set_button_look(item, look);
    return item;
}

void ui_comp_common_list_t::set_item_text(c_item_t* item, const char* text)
{
    ui_set_button_texts(item, text);
}

void ui_comp_common_list_t::take_item_size()
{
    // One button is enough to measure, since all share the same look. An empty list has nothing to
    // measure and keeps its item size.
    vptrlist_node_t* head = buttons.get_head();
    if (!head) return;
    ui_hold_t hold(static_cast<c_item_t*>(head->value));
    ui_view_t* button = hold.view();
    if (!button) return;
    evalue_def_t* base = ui_comp_list_t::evalue_table();
    // Only a dimension the template fixes is copied: edges at 30 and 150 give an item width of
    // 120.
    if (!(button->template_size_flags & UI_TEMPLATE_NO_WIDTH))
        ui_set_base_member_real(this, base, "item_width", std::fabs(button->coords.right - button->coords.left));
    if (!(button->template_size_flags & UI_TEMPLATE_NO_HEIGHT))
        ui_set_base_member_real(this, base, "item_height", std::fabs(button->coords.top - button->coords.bottom));
    // Positions depend on the item size, so they are worked out again.
    layout(true);
}

void ui_comp_common_list_t::handler()
{
    if (look_changes & 4) {
        for (vptrlist_node_t* node = buttons.get_head(); node; node = node->next)
            ui_set_button_look(static_cast<c_item_t*>(node->value), look);
        layout(true);
    }
    ui_comp_list_t::handler();
    // The bit is cleared only now because both halves of the handler depend on it.
    if (look_changes & 4) {
        look_changes = static_cast<uint8_t>(look_changes & ~4);
        take_item_size();
    }
}

}  // namespace zelvo
